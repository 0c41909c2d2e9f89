// The dBASE III (.dbf) table the grids export: a snapshot of the columns and
// rows as shown, written with every write checked. The writer owns the file
// format; the grids take the texts (all rows in one pass) and hand them here.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"

struct tagDBFCOLUMN
{
    std::string name; // the shown header text; its first 10 bytes are stored
    char type;        // 'N' integer and real fields, 'C' text
    int width;        // the field's width in the record set
    int decimals;
};

// Length of the first bytes of text (len bytes) that fit in max bytes
// without splitting a GBK double-byte character.
AFX_EXT_API size_t DbfCutLength(const char* text, size_t len, size_t max);

// Copies text into to (size bytes, size > 0), cut on a character boundary
// and terminated; the text may lie inside to. Returns the bytes copied.
AFX_EXT_API size_t CopyTextCut(char* to, size_t size, const char* text);

// Field length of a column: C the record-set width, N the larger of it and
// the longest text; 1..255 either way.
AFX_EXT_API int DbfFieldLength(const tagDBFCOLUMN& column,
                               const std::vector<std::vector<std::string>>& rows, size_t index);

// The whole file image (header, descriptors, 0x0D, records; no end byte).
// rows[r][c] is the text of column c in row r. yy/mm/dd: the date stamped.
AFX_EXT_API std::string BuildDbf(const std::vector<tagDBFCOLUMN>& columns,
                                 const std::vector<std::vector<std::string>>& rows, int yy, int mm,
                                 int dd);

// Writes the image to path, replacing a file. 0 written; -1 the file could
// not be created (nothing written); -2 a write or the close failed (nothing
// of it is left, and a file that stood at path before stays as it was).
// errorText gets the system's reason.
AFX_EXT_API int WriteDbfFile(const char* path, const std::string& image, std::string* errorText);

class CWnd;

// Says a failed WriteDbfFile (rc -1 or -2) in the box "保存文件" with an
// error icon: the file could not be created, or could not be written.
// Nothing for any other rc.
AFX_EXT_API void ReportDbfFailure(CWnd* owner, const char* path, int rc);

// The export of a grid: asks for the file (save-as, "dbf"), then takes the
// columns and all rows in one pass (snapshot is called only after the dialog
// closed, as pages keep refreshing while it is open) and writes them. A file
// that cannot be created or written is said in the box "保存文件" (a partial
// file removed). 1 written, 0 cancelled, -1 not created, -2 not written.
AFX_EXT_API int ExportDbfWithDialog(
    CWnd* parent,
    const std::function<void(std::vector<tagDBFCOLUMN>&, std::vector<std::vector<std::string>>&)>&
        snapshot);
