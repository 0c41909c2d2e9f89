// CDeliveryAddressDlg: the dialog "地址信息" that a buy order of goods to be
// delivered asks for: how the goods leave (logistics, or in the quantity
// mode also self-pickup), the consignee, the region chosen province, city
// and district, the street address, postcode and mobile number, composed
// into one address text that the order carries. With the setting
// CheckBZBH it also offers the product's package numbers.
#pragma once

#include "controls/FlexComboBox.h"
#include "controls/FlexEdit.h"
#include "pages/LinkStatic.h"
#include "platform/ui/Afx.h"
#include "records/FixRecord.h"

class CDeliveryAddressDlg : public CDialog
{
public:
    explicit CDeliveryAddressDlg(CWnd* parent = nullptr);
    ~CDeliveryAddressDlg() override;

    // ---- set by the opener ----
    CString m_strTitle; // code + ":" + name
    // The quantity mode: the dialog sends the delivery order itself.
    BOOL m_bQuantityMode = FALSE;
    LONG m_nMaxQuantity = 0;
    CString m_strCustomer, m_strAccount, m_strFundAccount, m_strCode;
    double m_dPrice = 0;

    // ---- the result ----
    CString m_strAddress;

    CFixRecord& GetRegions() { return m_recRegions; }
    CFixRecord& GetPackages() { return m_recPackages; }
    BOOL IsAddressShown() const { return m_bAddressShown; }
    int GetAddressAreaHeight() const { return m_nAreaHeight; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnOK() override;

private:
    void ApplyMethod();
    void LoadRegions();
    void LoadPackages();
    // Refills a region box with the rows of the level under the parent code
    // and selects the first item.
    void FillRegionBox(CFlexComboBox& box, CFixRecord& target, int level, const char* parent);
    void OnProvinceChosen();
    void OnCityChosen();
    // TRUE when the field's text holds no byte that cannot be sent.
    BOOL CheckTyped(UINT id);
    void SendDeliveryOrder(BOOL logistics);

    CFlexComboBox m_comboMethod, m_comboProvince, m_comboCity, m_comboDistrict, m_comboPackage;
    CFlexEdit m_editPostcode, m_editMobile, m_editQuantity;
    CLinkStatic m_link;
    CFixRecord m_recRegions, m_recProvinces, m_recCities, m_recDistricts, m_recPackages;
    BOOL m_bAddressShown = TRUE;
    int m_nAreaHeight = -1;
};
