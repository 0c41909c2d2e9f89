// One report document: page settings, the drawable objects, named
// variables and named data sets. The template loader fills it from an XML
// file; the report object keeps the caller's variables in one; the print
// view copies that one, loads the template into the copy and prints it.
#pragma once

#include <vector>

#include "platform/core/CString.h"
#include "platform/core/WinTypes.h"
#include "voucher/ReportItem.h"

class CReportRecordSet;

// A named value substituted into texts; Length pads it (positive: on the
// left, negative: on the right) to that many characters.
class CReportVariable
{
public:
    virtual ~CReportVariable() = default;
    CString Name;
    CString Value;
    LONG Length = 0;
};

// One entry of a report's input-variable list (never filled here).
class CInputVariable : public CReportVariable
{
public:
    CString Label;
    LONG Property = 0;
    bool AlwayShow = true;
    std::vector<CString> Notes;
    std::vector<CString> Values;
    CString Group = "基本条件";
    bool Collapsed = true;
};

class CDataSetGroup
{
public:
    ~CDataSetGroup();
    CReportRecordSet* Records = nullptr;      // not owned
    std::vector<CReportVariable*> Variables; // owned
};

class CReportDataSet
{
public:
    ~CReportDataSet();
    CString Name;
    std::vector<CDataSetGroup*> Groups; // owned
};

class CReportDoc
{
public:
    CReportDoc() = default;
    virtual ~CReportDoc();
    CReportDoc(const CReportDoc&) = delete;
    CReportDoc& operator=(const CReportDoc&) = delete;

    // Reads the template into the document (objects and page settings
    // replaced, variables and data sets added when absent). 1 when the root
    // was read, 0 with ErrorText set.
    int LoadTemplate(const char* path);
    void ClearObjects();
    // Variables, data sets, objects and the record sets the loader made.
    void ClearAll();
    // Appends copies of the source's data sets (sharing its record sets) and
    // variables.
    void CopyFrom(const CReportDoc& source);
    BOOL SetVariable(const char* name, const char* value);
    CReportVariable* FindVariable(const char* name) const;
    BOOL HasVariable(const char* name) const { return FindVariable(name) != nullptr; }
    CReportDataSet* FindDataSet(const char* name) const;
    BOOL HasDataSet(const char* name) const { return FindDataSet(name) != nullptr; }
    BOOL AddDataSet(const char* name, CReportRecordSet* records);
    LONG GetGroupCount(const char* name) const;
    CReportRecordSet* GetGroupRecords(const char* name, LONG index) const;
    static void SortObjectsByTop(std::vector<CReportObject*>& list);
    static void MergeObjectsByTop(const std::vector<CReportObject*>& source, std::vector<CReportObject*>& target);
    // Attaches to every list table the objects bound to its data set.
    static void AttachCombObjects(std::vector<CReportObject*>& list);

    LONG XScale = 0, XScaleBase = 254;
    LONG YScale = 0, YScaleBase = 254;
    LONG TopMargin = 20, BottomMargin = 20, LeftMargin = 20, RightMargin = 20;
    LONG PaperSize = 9;
    SHORT Orientation = 1;
    LONG PageStyle = 0;
    LONG Layout = 0;
    LONG PaperWidth = 210, PaperLength = 297;
    LONG OriginX = 0, OriginY = 0;
    LONG PageWidthPx = 210, PageHeightPx = 297;
    std::vector<CReportObject*> Objects;
    LONG HeadHeight = 10, FootHeight = 10;
    std::vector<CReportVariable*> Variables;
    std::vector<CReportDataSet*> DataSets;
    CString ErrorText;
    CString TemplatePath;
    LONG MillimetreMode = 0;
    std::vector<CReportRecordSet*> OwnedRecordSets;
};

// Name equality as variables and data sets compare: ASCII case folded,
// same length.
bool SameName(const char* a, const char* b);
