// The voucher library's readers over arbitrary bytes. The first byte picks
// the reader: a report template file; a record layout followed by a raw row
// image (as a dictionary answer brings them), read back in every field and
// sorted; or a text of the template language split and substituted.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "voucher/ReportDoc.h"
#include "voucher/ReportRecordSet.h"
#include "voucher/Substitute.h"
#include "voucher/TextSplitter.h"

namespace
{
std::string TemplateFile()
{
    static std::string path = "/tmp/voucher_fuzz_" + std::to_string(getpid()) + ".xml";
    return path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3)
    {
    case 0:
    {
        FILE* f = fopen(TemplateFile().c_str(), "wb");
        if (!f)
            return 0;
        fwrite(body.data(), 1, body.size(), f);
        fclose(f);
        CReportDoc doc;
        doc.MillimetreMode = data[0] & 0x80 ? 0 : 1;
        doc.XScale = doc.YScale = 6000;
        if (doc.LoadTemplate(TemplateFile().c_str()))
        {
            for (CReportObject* o : doc.Objects)
            {
                o->UpdateCellTableExtent();
                o->SortCellsByPosition();
                o->ComputeExtents();
            }
        }
        else if (doc.ErrorText.IsEmpty())
            abort(); // a failed load always says why
        break;
    }
    case 1:
    {
        // The layout up to the first zero byte, the raw row behind it.
        size_t zero = body.find('\0');
        std::string layout = body.substr(0, zero);
        std::string raw = zero == std::string::npos ? std::string() : body.substr(zero + 1);
        CReportRecordSet set;
        if (!set.Define(layout.c_str()))
        {
            if (set.GetFieldCount() != 0 || set.AppendRow(raw.data(), (LONG)raw.size()))
                abort(); // a refused layout takes no rows
            break;
        }
        if (set.GetRowSize() <= 0 || set.GetRowSize() > CPagedRecordSet::kPageSize)
            abort();
        for (int i = 0; i < 3; ++i)
            set.AppendRow(raw.data(), (LONG)raw.size());
        char buffer[64];
        for (LONG f = 0; f < set.GetFieldCount(); ++f)
        {
            for (LONG r = 0; r < set.GetRowCount(); ++r)
            {
                CString text = set.GetText(f, r);
                if (set.GetText(f, r, buffer, sizeof buffer) >= (int)sizeof buffer)
                    abort();
                set.GetLong(f, r);
                set.GetDouble(f, r);
                set.SetText(f, text, r);
            }
            set.Sort(f, (f & 1) == 0);
            set.FindText(f, raw.c_str());
        }
        break;
    }
    default:
    {
        std::string text = body.substr(0, body.find('\0'));
        CTextSplitter pairs(text.c_str(), '{', '}');
        CTextSplitter fields(text.c_str(), ".,;");
        CString item;
        for (int i = 0; i <= pairs.GetCount() + 1; ++i)
            pairs.GetText(i, item);
        char small[8];
        for (int i = 0; i <= fields.GetCount() + 1; ++i)
            fields.GetText(i, small, sizeof small);
        std::vector<CReportVariable*> vars;
        const char* names[] = {"_a", "b", "%", "_wth"};
        for (int i = 0; i < 4; ++i)
        {
            auto* v = new CReportVariable;
            v->Name = names[i];
            v->Value = text.substr(0, 8).c_str();
            v->Length = (LONG)(i * 3) - 4;
            vars.push_back(v);
        }
        CString changed(text.c_str());
        SubstituteVariables(changed, vars);
        for (CReportVariable* v : vars)
            delete v;
        break;
    }
    }
    return 0;
}
