/*
 * Collects a delivery method, address and package number, and either hands the composed address to
 * the caller or, in quantity mode, sends the delivery order itself. ApplyMethod is the hub: it
 * runs at start and on a change of method, folds the address area in or out and loads the lists
 * the boxes need. All regions are fetched in one request into m_recRegions; the province, city and
 * district boxes are then filled from it, each under the choice above it. OnOK checks the input in
 * steps and keeps the dialog open at the first one that fails.
 */
#include "pages/DeliveryAddressDlg.h"

#include <cstring>

#include "pages/OrderResource.h"
#include "session/Accounts.h"
#include "session/ExtendedProfile.h"
#include "session/FixRequest.h"
#include "session/ProgramState.h"
#include "session/SystemParams.h"
#include "session/TradeFixComm.h"

namespace
{
// The rows form a tree: 9103 is the level (1 province, 2 city, 3 district) and 9104 the code of
// the row above. The row with field 0 ends the table.
const tagFIXHEADERINFO kRegionColumns[] = {
    {9101, "区域代码", "C6", 0}, {9102, "区域名称", "C30", 0}, {9103, "行政级别", "C2", 0},
    {9104, "上级区域代码", "C6", 0}, {702, "邮政编码", "C8", 0}, {0, "", "", 0}};
const tagFIXHEADERINFO kPackageColumns[] = {
    {507, "包装编号", "C20", 0}, {9003, "包装名称", "C10", 0}, {1617, "包装价格", "R12.2", 0}, {0, "", "", 0}};

// The address rows: fields, then their labels.
const UINT kAddressItems[] = {IDC_ADDRESS_CONSIGNEE,      IDC_ADDRESS_PROVINCE,       IDC_ADDRESS_CITY,
                              IDC_ADDRESS_DISTRICT,       IDC_ADDRESS_STREET,         IDC_ADDRESS_POSTCODE,
                              IDC_ADDRESS_MOBILE,         IDC_ADDRESS_LABEL_CONSIGNEE, IDC_ADDRESS_LABEL_PROVINCE,
                              IDC_ADDRESS_LABEL_CITY,     IDC_ADDRESS_LABEL_DISTRICT, IDC_ADDRESS_LABEL_STREET,
                              IDC_ADDRESS_LABEL_POSTCODE, IDC_ADDRESS_LABEL_MOBILE,   IDC_ADDRESS_LABEL_REGION,
                              IDC_ADDRESS_LABEL_MOBILENOTE};
// The controls below the address area, which ApplyMethod moves up or down when the area is hidden
// or shown.
const UINT kBelowArea[] = {IDC_ADDRESS_PACKAGE, IDC_ADDRESS_PACKAGE_LINK, IDC_ADDRESS_PACKAGE_LABEL, IDC_ADDRESS_OK,
                           IDC_ADDRESS_CANCEL};
const UINT kEnabledItems[] = {IDC_ADDRESS_PROVINCE, IDC_ADDRESS_CITY,     IDC_ADDRESS_DISTRICT, IDC_ADDRESS_MOBILE,
                              IDC_ADDRESS_STREET,   IDC_ADDRESS_CONSIGNEE, IDC_ADDRESS_POSTCODE};

// Does nothing when the column is missing or there are fewer than two rows to order.
void SortBy(CFixRecord& record, UINT identity)
{
    int column = record.FindIndex(identity);
    if (column >= 0 && record.GetCount() > 1)
        record.GetMemRecord()->Sort(column, true);
}
} // namespace

CDeliveryAddressDlg::CDeliveryAddressDlg(CWnd* parent) : CDialog(IDD_DELIVERYADDRESS, parent) {}

CDeliveryAddressDlg::~CDeliveryAddressDlg() = default;

BOOL CDeliveryAddressDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_comboMethod.SubclassDlgItem(IDC_ADDRESS_METHOD, this);
    m_comboProvince.SubclassDlgItem(IDC_ADDRESS_PROVINCE, this);
    m_comboCity.SubclassDlgItem(IDC_ADDRESS_CITY, this);
    m_comboDistrict.SubclassDlgItem(IDC_ADDRESS_DISTRICT, this);
    m_comboPackage.SubclassDlgItem(IDC_ADDRESS_PACKAGE, this);
    m_editPostcode.SubclassDlgItem(IDC_ADDRESS_POSTCODE, this);
    m_editMobile.SubclassDlgItem(IDC_ADDRESS_MOBILE, this);
    m_editQuantity.SubclassDlgItem(IDC_ADDRESS_QUANTITY, this);
    // Enter moves on instead of pressing OK.
    SetDefID(IDC_ADDRESS_METHOD);
    m_comboMethod.SetFocus();

    m_recRegions.Create(kRegionColumns);
    m_recProvinces.Create(kRegionColumns);
    m_recCities.Create(kRegionColumns);
    m_recDistricts.Create(kRegionColumns);
    m_recPackages.Create(kPackageColumns);

    ((CEdit*)GetDlgItem(IDC_ADDRESS_CONSIGNEE))->LimitText(20);
    ((CEdit*)GetDlgItem(IDC_ADDRESS_STREET))->LimitText(60);
    m_editPostcode.SetDecimals(0);
    m_editPostcode.SetEditStyle(FES_DIGITS);
    m_editPostcode.LimitText(6);
    m_editMobile.SetEditStyle(FES_DIGITS);
    m_editMobile.LimitText(11);
    m_editQuantity.SetDecimals(0);
    m_editQuantity.SetEditStyle(FES_DIGITS);
    if (m_bQuantityMode)
    {
        CString most;
        most.Format("%li", (long)m_nMaxQuantity);
        for (UINT id : {IDC_ADDRESS_QTY_LABEL, IDC_ADDRESS_QUANTITY, IDC_ADDRESS_MAXQTY})
            GetDlgItem(id)->ShowWindow(SW_SHOW);
        // The quantity starts at the maximum, so taking everything needs no typing.
        SetDlgItemText(IDC_ADDRESS_QUANTITY, most);
        SetDlgItemText(IDC_ADDRESS_MAXQTY, most);
    }
    if (g_nExtCheckBzbh > 0)
        for (UINT id : {IDC_ADDRESS_PACKAGE_LABEL, IDC_ADDRESS_PACKAGE, IDC_ADDRESS_PACKAGE_LINK})
            GetDlgItem(id)->ShowWindow(SW_SHOW);
    // Attached before ApplyMethod runs, because LoadPackages sets the link's text and target.
    m_link.SubclassDlgItem(IDC_ADDRESS_PACKAGE_LINK, this);
    SetDlgItemText(IDC_ADDRESS_TITLE, m_strTitle);
    // Self-pickup exists only in quantity mode and is added first, so SetCurSel(0) starts there
    // with "1" and otherwise with "2".
    if (m_bQuantityMode)
        m_comboMethod.AddString("1", "自提");
    m_comboMethod.AddString("2", "物流");
    m_comboMethod.SetCurSel(0);
    // Called directly because Windows sends no CBN_SELENDOK for a selection made in code.
    ApplyMethod();
    // FALSE keeps the focus that was put on the method box above; TRUE would let the dialog
    // manager choose the first control.
    return FALSE;
}

void CDeliveryAddressDlg::ApplyMethod()
{
    const BOOL logistics = m_comboMethod.GetString(-1) == "2";
    // Measured once, while -1 marks it as unknown. Both rectangles are in screen coordinates, so
    // the difference does not depend on where the dialog stands: bottoms at 420 and 240 give a
    // height of 180.
    if (m_nAreaHeight < 0)
    {
        CRect end, start;
        GetDlgItem(IDC_ADDRESS_AREA_END)->GetWindowRect(&end);
        GetDlgItem(IDC_ADDRESS_AREA_START)->GetWindowRect(&start);
        m_nAreaHeight = end.bottom - start.bottom;
    }
    // Runs only on a real change, since every pass shifts controls and resizes the window. With a
    // height of 180, switching to self-pickup moves the lower controls up by 180 and shortens the
    // dialog by as much; switching back adds the 180 again. Choosing the same method twice must
    // not shift them twice.
    if (logistics != m_bAddressShown)
    {
        for (UINT id : kAddressItems)
            GetDlgItem(id)->ShowWindow(logistics ? SW_SHOW : SW_HIDE);
        const int dy = logistics ? m_nAreaHeight : -m_nAreaHeight;
        for (UINT id : kBelowArea)
        {
            CWnd* item = GetDlgItem(id);
            CRect r;
            item->GetWindowRect(&r);
            // GetWindowRect gives screen coordinates, while MoveWindow expects a child's position
            // in its parent's client area.
            ScreenToClient(&r);
            r.OffsetRect(0, dy);
            item->MoveWindow(&r);
        }
        CRect w;
        GetWindowRect(&w);
        SetWindowPos(nullptr, 0, 0, w.Width(), w.Height() + dy, SWP_NOMOVE | SWP_NOZORDER);
        m_bAddressShown = logistics;
    }
    for (UINT id : kEnabledItems)
        GetDlgItem(id)->EnableWindow(logistics);
    // An empty province box means the regions are not loaded yet. Once it has items, switching the
    // method back and forth keeps the chosen region and the typed address.
    if (logistics && m_comboProvince.GetCount() == 0)
        LoadRegions();
    // Unlike the regions, the packages are requested anew on each call, which also clears the
    // package chosen before.
    if (g_nExtCheckBzbh > 0)
        LoadPackages();
}

void CDeliveryAddressDlg::LoadPackages()
{
    m_recPackages.Create(kPackageColumns);
    CFixRequest* r = CFixRequest::Create(g_pSession);
    r->SetFunction(6997);
    // Without a code of its own the dialog takes the part of the title before the colon: "X1:Name"
    // gives "X1".
    if (r->SetString(2007, m_strCode.IsEmpty() ? m_strTitle.SpanExcluding(":") : m_strCode))
    {
        r->SendAndWait();
        while (r->NextRow())
        {
            m_recPackages.GetMemRecord()->Append();
            r->CopyRowTo(&m_recPackages);
        }
    }
    CFixRequest::Release(r);
    SortBy(m_recPackages, 507);
    m_comboPackage.ResetContent();
    for (int i = 0; i < m_recPackages.GetCount(); ++i)
    {
        // The number is the item's key and the joined text is what the list shows: number 01 and
        // name Box appear as "01-Box", and the order later carries only 01.
        CString text = m_recPackages.Get(507, i) + "-" + m_recPackages.Get(9003, i);
        m_comboPackage.AddString(m_recPackages.Get(507, i), text);
    }
    // No package is preselected, so that OnOK can tell whether the user has picked one.
    m_comboPackage.SetCurSel(-1);
    m_link.SetWindowText(g_strBzbhUrl.IsEmpty() ? "" : "查看可选包装或置换编号");
    m_link.SetURL(g_strBzbhUrl);
    m_link.SetUnderline(TRUE);
}

// Copies the matching rows of m_recRegions into the target, sorts them by code and then fills the
// box in the same order. A null parent takes the whole level, as for provinces; level 2 with
// parent "P1" keeps just the rows whose 9103 is "2" and whose 9104 is "P1".
void CDeliveryAddressDlg::FillRegionBox(CFlexComboBox& box, CFixRecord& target, int level, const char* parent)
{
    target.Create(kRegionColumns);
    CString levelText;
    levelText.Format("%d", level);
    for (int i = 0; i < m_recRegions.GetCount(); ++i)
        if (m_recRegions.Get(9103, i) == levelText && (!parent || m_recRegions.Get(9104, i) == parent))
            target.Append(&m_recRegions, i);
    SortBy(target, 9101);
    box.ResetContent();
    for (int i = 0; i < target.GetCount(); ++i)
        box.AddString(target.Get(9101, i), target.Get(9102, i));
    if (box.GetCount() > 0)
        box.SetCurSel(0);
}

void CDeliveryAddressDlg::LoadRegions()
{
    m_recRegions.Create(kRegionColumns);
    CFixRequest* r = CFixRequest::Create(g_pSession);
    r->SetFunction(101016);
    r->SendAndWait();
    while (r->NextRow())
    {
        // A row with a negative 507 is no region and must not reach the boxes.
        if (r->GetLong(507) < 0)
            continue;
        m_recRegions.GetMemRecord()->Append();
        r->CopyRowTo(&m_recRegions);
    }
    CFixRequest::Release(r);
    FillRegionBox(m_comboProvince, m_recProvinces, 1, nullptr);
    // Undoes the first-item selection made by FillRegionBox: the province has to come from the
    // account or from the user, and OnOK insists on one.
    m_comboProvince.SetCurSel(-1);

    const int account = (int)g_nCurrentAccount;
    // Without a current account there is nothing to prefill; the user starts with empty fields.
    if (account < 0 || account >= g_recAccounts.GetCount())
        return;
    SetDlgItemText(IDC_ADDRESS_MOBILE, g_recAccounts.Get(1779, account));
    SetDlgItemText(IDC_ADDRESS_STREET, g_recAccounts.Get(550, account));
    SetDlgItemText(IDC_ADDRESS_CONSIGNEE, g_recAccounts.Get(613, account));
    SetDlgItemText(IDC_ADDRESS_POSTCODE, g_recAccounts.Get(702, account));
    const CString province = g_recAccounts.Get(836, account), city = g_recAccounts.Get(835, account),
                  district = g_recAccounts.Get(1015, account);
    // The order matters: a city can be selected only after the city box was filled under its
    // province, and a district only after the same step for its city. A box that already has items
    // is not filled again.
    if (!province.IsEmpty() && m_comboProvince.SetSel(province) >= 0 && m_comboCity.GetCount() == 0)
        FillRegionBox(m_comboCity, m_recCities, 2, province);
    if (!city.IsEmpty() && m_comboCity.SetSel(city) >= 0 && m_comboDistrict.GetCount() == 0)
        FillRegionBox(m_comboDistrict, m_recDistricts, 3, city);
    if (!district.IsEmpty())
        m_comboDistrict.SetSel(district);
}

void CDeliveryAddressDlg::OnProvinceChosen()
{
    const CString province = m_comboProvince.GetString(-1);
    // The parent code of the first city tells which province the list belongs to. Choosing the
    // same province again therefore leaves the city and district as they are.
    if (m_recCities.GetCount() > 0 && m_recCities.Get(9104, 0) == province)
        return;
    FillRegionBox(m_comboCity, m_recCities, 2, province);
    // The refill selected the first city in code, which brings no notification, so the districts
    // are brought in line here; otherwise they would still belong to the old province.
    OnCityChosen();
}

void CDeliveryAddressDlg::OnCityChosen()
{
    const CString city = m_comboCity.GetString(-1);
    if (m_recDistricts.GetCount() > 0 && m_recDistricts.Get(9104, 0) == city)
        return;
    FillRegionBox(m_comboDistrict, m_recDistricts, 3, city);
}

BOOL CDeliveryAddressDlg::OnCommand(WPARAM wp, LPARAM lp)
{
    const UINT id = LOWORD(wp), code = HIWORD(wp);
    switch (id)
    {
    case IDC_ADDRESS_METHOD:
        // CBN_SELENDOK comes when a choice is accepted, not while the user moves through an open
        // list or cancels it.
        if (code == CBN_SELENDOK)
            ApplyMethod();
        break;
    case IDC_ADDRESS_PROVINCE:
        if (code == CBN_SELENDOK)
            OnProvinceChosen();
        break;
    case IDC_ADDRESS_CITY:
        if (code == CBN_SELENDOK)
            OnCityChosen();
        break;
    case IDC_ADDRESS_OK:
        if (code == BN_CLICKED)
            OnOK();
        return TRUE;
    case IDC_ADDRESS_CANCEL:
        if (code == BN_CLICKED)
            EndDialog(IDCANCEL);
        return TRUE;
    }
    return CDialog::OnCommand(wp, lp);
}

BOOL CDeliveryAddressDlg::CheckTyped(UINT id)
{
    CString text;
    GetDlgItemText(id, text);
    // An item separator in a typed text would end the address's tag early
    // and put the rest of the text on the wire as items of its own.
    if (text.Find('\x01') < 0)
        return TRUE;
    GetDlgItem(id)->SetFocus();
    MessageBox("输入的内容含有无效字符,请重新填写", nullptr, MB_OK | MB_ICONSTOP);
    return FALSE;
}

// Checks run before anything is composed or sent. A failed check returns without EndDialog,
// usually with the focus on the field concerned.
void CDeliveryAddressDlg::OnOK()
{
    const BOOL logistics = m_comboMethod.GetString(-1) == "2";
    if (m_bQuantityMode && g_nExtCheckBzbh > 0 && m_comboPackage.GetCurSel() < 0)
    {
        m_comboPackage.SetFocus();
        MessageBox("请选择包装编号", nullptr, MB_OK);
        return;
    }
    if (logistics)
    {
        CString name, street, postcode, mobile;
        GetDlgItemText(IDC_ADDRESS_CONSIGNEE, name);
        GetDlgItemText(IDC_ADDRESS_STREET, street);
        GetDlgItemText(IDC_ADDRESS_POSTCODE, postcode);
        GetDlgItemText(IDC_ADDRESS_MOBILE, mobile);
        if (name.IsEmpty())
        {
            GetDlgItem(IDC_ADDRESS_CONSIGNEE)->SetFocus();
            return;
        }
        CString provinceText;
        m_comboProvince.GetWindowText(provinceText);
        if (provinceText.IsEmpty())
        {
            m_comboProvince.SetFocus();
            MessageBox("请选择收货区域", nullptr, MB_OK);
            return;
        }
        if (street.IsEmpty())
        {
            GetDlgItem(IDC_ADDRESS_STREET)->SetFocus();
            return;
        }
        if (postcode.IsEmpty())
        {
            m_editPostcode.SetFocus();
            return;
        }
        if (mobile.IsEmpty())
        {
            m_editMobile.SetFocus();
            return;
        }
        // The four typed fields are checked before they are joined, while it is still known which
        // one to send the user back to.
        for (UINT id : {IDC_ADDRESS_CONSIGNEE, IDC_ADDRESS_STREET, IDC_ADDRESS_POSTCODE, IDC_ADDRESS_MOBILE})
            if (!CheckTyped(id))
                return;
        // GetNote returns an item's display text, where GetString returns its key. Region names A,
        // B and C with street D give the region "ABC" and the delivery address "ABCD".
        const CString region = m_comboProvince.GetNote(-1) + m_comboCity.GetNote(-1) + m_comboDistrict.GetNote(-1);
        m_strAddress = "收货人:" + name + "," + "收货地址:" + region + street + "," + "邮编:" + postcode + "," +
                       "收货人手机:" + mobile + "," + "收货区域:" + region + "," + "收货方式:" +
                       m_comboMethod.GetNote(-1);
    }
    else
        m_strAddress.Empty();
    // Outside quantity mode no order is sent from here: the caller reads m_strAddress after IDOK.
    // It is empty for self-pickup.
    if (!m_bQuantityMode)
    {
        EndDialog(IDOK);
        return;
    }
    const LONG quantity = m_editQuantity.GetLong();
    if (quantity <= 0)
    {
        m_editQuantity.SetFocus();
        return;
    }
    // The maximum itself is allowed: with 10 available, 10 passes and 11 is refused.
    if (quantity > m_nMaxQuantity)
    {
        MessageBox("提货数量超过最大可提数量", "提示", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    SendDeliveryOrder(logistics);
    // IDOK says that the order step was gone through, not that the server accepted it;
    // SendDeliveryOrder has already shown the outcome.
    EndDialog(IDOK);
}

void CDeliveryAddressDlg::SendDeliveryOrder(BOOL logistics)
{
    CFixRequest* r = CFixRequest::Create(g_pSession);
    r->SetFunction(206111);
    SetRequestAccount(r, m_strCustomer);
    // Field 683 tells the two methods apart, 25 for logistics and 18 for self-pickup. The chain
    // stops at the first refused item.
    BOOL items = r->SetString(2007, m_strCode) && r->SetString(2012, m_strAccount) &&
                 r->SetString(716, m_strFundAccount) && r->SetLong(684, m_editQuantity.GetLong()) &&
                 r->SetDouble(682, m_dPrice) && r->SetLong(1013, 0) && r->SetLong(683, logistics ? 25 : 18) &&
                 r->SetString(730, m_strAddress) && r->SetLong(680, g_nOrderMethod) &&
                 r->SetString(889, m_comboPackage.GetString(-1));
    LONG result = 0;
    // This text stays only if an item was refused and nothing was sent; result then remains 0 and
    // no data change is posted.
    CString answer = "委托信息含有无效字符,未发送";
    if (items)
    {
        r->SendAndWait();
        r->NextRow();
        result = r->GetLong(507);
        answer = r->GetErrorText();
    }
    CFixRequest::Release(r);
    if (result > 0)
        PostToMainWindow(WM_DATA_CHANGED, 13, 0);
    // Applies to the server's text and the local one alike: "委托信息含有无效字符" becomes "申报信息含有无效字符".
    if (g_nParam0611 != 0)
        answer.Replace("委托", "申报");
    MessageBox(answer, "申报提示", MB_OK | MB_ICONINFORMATION);
}
