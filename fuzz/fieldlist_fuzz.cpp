// Field-list and two-level list readers and editors over arbitrary text: the
// first two bytes choose the field and sub-field, the rest is the list.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "records/StringFunc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int n = data[0] % 16;
    const int m = data[1] % 8;
    std::string list(reinterpret_cast<const char*>(data + 2), size - 2);
    list = list.substr(0, strnlen(list.c_str(), list.size()));
    const char* s = list.c_str();

    for (int bound : {0, 1, 3, 64})
    {
        std::vector<char> buf(list.size() + 2, 'Z');
        int len = GetSubString(s, '|', n, buf.data(), bound);
        if (len > (int)list.size() || (bound > 0 && strlen(buf.data()) > (size_t)bound - 1))
            abort();
        len = GetSubSubString(s, '|', n, ',', m, buf.data(), bound);
        if (len > (int)list.size() || (bound > 0 && strlen(buf.data()) > (size_t)bound - 1))
            abort();
    }
    (void)GetSubString(s, ',', n);
    (void)GetSubSubString(s, '|', n, ',', m);
    const char* e = GetSubEntry(s, '|', n);
    if (e && (e < s || e > s + list.size()))
        abort();
    (void)FindSubString(s, '|', "1");
    (void)FindSubString(s, ',', (LONG)n);
    (void)FindSubSubString(s, '|', ',', m, "2");
    (void)FindSubSubString(s, '|', ',', m, (LONG)m);
    (void)strcnt(s, '|');

    // Editors: the buffer holds the list, n extra separators and the text.
    std::vector<char> w(list.size() + 17 + 8);
    memcpy(w.data(), s, list.size() + 1);
    SetSubString(w.data(), '|', n, "xyz");
    char back[8];
    if (GetSubString(w.data(), '|', n, back, sizeof back) != 3 || strcmp(back, "xyz") != 0)
        abort(); // the field written is read back
    RemoveSubString(w.data(), '|', n);
    std::vector<char> t(list.size() + 1);
    memcpy(t.data(), s, list.size() + 1);
    alltrim(t.data());
    strremove(t.data(), ',');
    strcrep(t.data(), '|', ';');
    return 0;
}
