// CGridCtrl: the .dbf export of what the grid shows, columns in display order
// and rows in list order, with the texts as drawn.
#include <string>

#include "controls/GridCtrl.h"
#include "controls/GridDbf.h"

void CGridCtrl::ExportToDBF()
{
    if (!m_hWnd || !GetMemRecord() || GetColumnCount() <= 0)
        return;
    // The rows and texts are taken once the dialog has closed: the page keeps
    // refreshing while it is open.
    ExportDbfWithDialog(
        this,
        [this](std::vector<tagDBFCOLUMN>& columns, std::vector<std::vector<std::string>>& rows)
        {
            CMemRecord* mem = GetMemRecord();
            if (!mem || !m_hWnd)
                return;
            int n = GetColumnCount();
            for (int c = 0; c < n; ++c)
            {
                tagDBFCOLUMN col;
                char name[40] = "";
                BYTE type = 0;
                int width = 0, decimals = 0;
                mem->GetFieldInfo(GetFieldIndex(c), name, &type, &width, nullptr, &decimals);
                const char* shown = s_pfnHeaderMap ? s_pfnHeaderMap(name) : name;
                col.name = shown ? shown : name;
                col.type = (type == 'I' || type == 'R') ? 'N' : 'C';
                col.width = width;
                col.decimals = decimals;
                columns.push_back(col);
            }
            int count = GetItemCount();
            rows.resize((size_t)(count > 0 ? count : 0));
            char text[2048];
            for (int r = 0; r < count; ++r)
            {
                std::vector<std::string>& row = rows[(size_t)r];
                row.reserve((size_t)n);
                for (int c = 0; c < n; ++c)
                {
                    text[0] = 0;
                    GetItemText(r, c, text, sizeof text);
                    const char* shown = s_pfnTextMap ? s_pfnTextMap(text) : text;
                    row.emplace_back(shown ? shown : text);
                }
            }
        });
}
