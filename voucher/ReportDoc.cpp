/*
 * Keeps a report's variables, data sets and objects as owned pointers, finds variables and data
 * sets by name, and puts objects in top-to-bottom order. A data set owns its groups and a group
 * its variables, but a group merely points at its record set, so two documents can share one. Name
 * lookups walk the lists from the front and take the first match. MergeObjectsByTop inserts into a
 * target it takes to be ordered already, as SortObjectsByTop leaves it.
 */
#include "voucher/ReportDoc.h"

#include <algorithm>
#include <cstring>

#include "platform/core/CString.h"
#include "voucher/ReportRecordSet.h"

bool SameName(const char* a, const char* b)
{
    // Null matches nothing, not even another null, while two empty strings are the same name.
    if (!a || !b)
        return false;
    return strlen(a) == strlen(b) && AsciiCompareNoCase(a, b) == 0;
}

CDataSetGroup::~CDataSetGroup()
{
    for (CReportVariable* v : Variables)
        delete v;
}

CReportDataSet::~CReportDataSet()
{
    for (CDataSetGroup* g : Groups)
        delete g;
}

CReportDoc::~CReportDoc()
{
    ClearAll();
}

void CReportDoc::ClearObjects()
{
    for (CReportObject* o : Objects)
        delete o;
    Objects.clear();
}

void CReportDoc::ClearAll()
{
    for (CReportVariable* v : Variables)
        delete v;
    Variables.clear();
    for (CReportDataSet* d : DataSets)
        delete d;
    DataSets.clear();
    ClearObjects();
    // Groups hold plain pointers to record sets, so these go after the data sets that may refer to
    // them.
    for (CReportRecordSet* r : OwnedRecordSets)
        delete r;
    OwnedRecordSets.clear();
}

void CReportDoc::CopyFrom(const CReportDoc& source)
{
    // Adds to what the document already holds, without replacing equal names; objects are not
    // copied.
    for (const CReportDataSet* d : source.DataSets)
    {
        auto* copy = new CReportDataSet;
        copy->Name = d->Name;
        for (const CDataSetGroup* g : d->Groups)
        {
            auto* group = new CDataSetGroup;
            // Just the pointer is copied and OwnedRecordSets stays with the source, so the record
            // set must outlive the copy's use of it.
            group->Records = g->Records;
            for (const CReportVariable* v : g->Variables)
            {
                auto* var = new CReportVariable;
                var->Name = v->Name;
                var->Value = v->Value;
                var->Length = v->Length;
                group->Variables.push_back(var);
            }
            copy->Groups.push_back(group);
        }
        DataSets.push_back(copy);
    }
    for (const CReportVariable* v : source.Variables)
    {
        auto* var = new CReportVariable;
        var->Name = v->Name;
        var->Value = v->Value;
        var->Length = v->Length;
        Variables.push_back(var);
    }
}

CReportVariable* CReportDoc::FindVariable(const char* name) const
{
    for (CReportVariable* v : Variables)
        if (SameName(v->Name, name))
            return v;
    return nullptr;
}

BOOL CReportDoc::SetVariable(const char* name, const char* value)
{
    CReportVariable* v = FindVariable(name);
    if (!v)
    {
        v = new CReportVariable;
        v->Name = name ? name : "";
        Variables.push_back(v);
    }
    v->Value = value ? value : "";
    return TRUE;
}

CReportDataSet* CReportDoc::FindDataSet(const char* name) const
{
    for (CReportDataSet* d : DataSets)
        if (SameName(d->Name, name))
            return d;
    return nullptr;
}

BOOL CReportDoc::AddDataSet(const char* name, CReportRecordSet* records)
{
    // Old sets of this name go first, so the new one stands at the end of the list. Their groups
    // and variables are deleted with them, their record sets are not.
    for (auto it = DataSets.begin(); it != DataSets.end();)
    {
        if (SameName((*it)->Name, name))
        {
            delete *it;
            it = DataSets.erase(it);
        }
        else
            ++it;
    }
    auto* set = new CReportDataSet;
    set->Name = name ? name : "";
    auto* group = new CDataSetGroup;
    group->Records = records;
    set->Groups.push_back(group);
    DataSets.push_back(set);
    return TRUE;
}

LONG CReportDoc::GetGroupCount(const char* name) const
{
    CReportDataSet* d = FindDataSet(name);
    return d ? (LONG)d->Groups.size() : 0;
}

CReportRecordSet* CReportDoc::GetGroupRecords(const char* name, LONG index) const
{
    CReportDataSet* d = FindDataSet(name);
    // Null also comes back for a group without records; GetGroupCount tells the two cases apart.
    if (!d || index < 0 || index >= (LONG)d->Groups.size())
        return nullptr;
    return d->Groups[(size_t)index]->Records;
}

namespace
{
void InsertByTop(std::vector<CReportObject*>& list, CReportObject* o)
{
    // Stops at the first equal top, so a later object goes in front of its equals: A at 20, B at
    // 10 and C at 20 give A, then B A, then B C A.
    auto at = std::find_if(list.begin(), list.end(), [o](const CReportObject* p) { return p->top >= o->top; });
    list.insert(at, o);
}

void SortByTop(std::vector<CReportObject*>& list)
{
    std::vector<CReportObject*> placed;
    for (CReportObject* o : list)
        InsertByTop(placed, o);
    list = placed;
}
} // namespace

void CReportDoc::SortObjectsByTop(std::vector<CReportObject*>& list)
{
    SortByTop(list);
    for (CReportObject* o : list)
    {
        SortByTop(o->HeadObjects);
        SortByTop(o->FootObjects);
    }
}

void CReportDoc::MergeObjectsByTop(const std::vector<CReportObject*>& source, std::vector<CReportObject*>& target)
{
    for (CReportObject* o : source)
    {
        SortByTop(o->HeadObjects);
        SortByTop(o->FootObjects);
        // The object now stands in both lists, so only one of them may delete it.
        InsertByTop(target, o);
    }
}

void CReportDoc::AttachCombObjects(std::vector<CReportObject*>& list)
{
    for (CReportObject* table : list)
    {
        if (table->Kind != REPORT_LIST_TABLE)
            continue;
        // An empty CombName is passed over, or it would match a table whose Query is empty.
        // Attached objects also stay in this list.
        for (CReportObject* o : list)
            if (o != table && !o->CombName.IsEmpty() && o->CombName == table->Query)
                table->AttachCombObject(o, o->CombHead != 0);
    }
}
