// The server's dictionaries and code tables, loaded once per login into
// program-wide tables, and the lookups that turn codes into texts. A lookup
// that finds no text gives the code itself. All comparisons are exact.
#pragma once

#include "platform/core/CString.h"
#include "records/FixRecord.h"

class CFixRequest;
namespace OrloComm
{
class CStdFixComm;
}

extern CFixRecord g_recDict;              // 566 FLDM, 898 BM, 899 BMSM (tXTDM)
extern CFixRecord g_recBusinessSubjects;  // 694 YWKM, 696 YWKMMC (tYWKM, SJKM 125)
extern CFixRecord g_recOrderCategories;   // 683 WTLB, 3053 WTLBMC (tCQ_WTLB)
extern CFixRecord g_recProductCategories; // 599 JYS, 2008 GQLB, 2009 GQLBMC (tCQ_GQLB)
extern CFixRecord g_recCurrencies;        // 511 BZ, 514 BZMC, 922 BH (tBZ)
// 2017 SDLX, 9025 CPSET, 9099 KSSJ, 9100 JSSJ, 3024 BJFD, 1094 JYDX,
// 2005 WTLBFW (tCQ_JYSDCS)
extern CFixRecord g_recTradeSessions;
// Market-making limits of the current customer (106008): 605, 2007 ZQDM,
// 1525, 1564, 1563, 1164, 2019, 2013, 2021, 2020, 706, 703, 618, 590.
extern CFixRecord g_recCustomerLimits;
// Category rules (106009): 2008, 1356, 1354, 1532, 1355, 680, 683.
extern CFixRecord g_recCategoryRules;
extern CFixRecord g_recInstitutions; // 1257 JGDM, 834 JGMC (tWBJGDM)
extern CFixRecord g_recBankParams;   // 692 YHDM, 511 BZ, 905, 907, 904 (tYZZZCS)
// System messages appended locally: 1219 时间, 730 摘要, 100 color,
// 3216 image, 605, 797 LSH, 1410 FBRQ, 590 JSRQ, 9100 JSSJ, 1080, 9020.
extern CFixRecord g_recSysMessages;

// Appends the rows of one 101009 answer for the table name (566) to
// target; a non-empty category adds 1607 = "FLDM" and 679 = category.
void LoadDictTable(OrloComm::CStdFixComm* comm, CFixRecord* target, const char* tableName,
                   const char* category);
// The same with a free filter field (1607 = filterField, 679 = value).
void LoadDictTableBy(OrloComm::CStdFixComm* comm, CFixRecord* target, const char* tableName,
                     const char* filterField, const char* filterValue);
// Appends one record from the request's current row: tag 922 holds the
// values separated by '|' in the order of fieldList (names separated by
// ',', a '[' suffix ignored); each field of target up to the field "color"
// takes the value of its name. Rows whose 507 is below 0 add nothing
// (FALSE).
BOOL AppendDictRow(CFixRecord* target, CFixRequest* request, const char* fieldList);
// The whole login-time load: the dictionary categories, the code tables,
// the customer limits (106008) and category rules (106009), and the
// system parameters.
void LoadReferenceData(OrloComm::CStdFixComm* comm);

// 899 of the first dictionary row with 566 = category and 898 = code; else
// the code.
CString GetSystemDictText(const char* category, const char* code);
CString GetSessionTypeText(const char* code);  // CQ_JYSDLX
CString GetTransferKindText(const char* code); // CGJYLB
CString GetShareNatureText(int code);          // CQ_GFXZ
CString GetTradeStatusText(int code);          // CQ_JYZT
CString GetProductSetText(int code);           // CQ_SET
// 3053 of tCQ_WTLB, else the CQ_WTLB dictionary text, else the number.
CString GetOrderCategoryText(int category);
CString GetCurrencyName(const char* code);
CString GetInstitutionName(const char* code);
CString GetProductCategoryName(const char* code);
CString GetBusinessSubjectName(const char* code);
// The CQ_CPTX texts of ','-separated trait codes joined by ','; an empty
// item ends the list.
CString GetProductTraitTexts(const char* codes);

// Appends a system message (date and time from timeText when it holds
// them, else now) and posts WM_DATA_CHANGED (0x20000000, row) to the main
// window. Returns the row.
int AddSystemMessage(const char* text, const char* timeText, int serial);
