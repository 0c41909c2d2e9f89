// Flex-item readers and the writer over arbitrary text: the input is
// "<name>\n<items>"; every reader runs on it, then the item is rewritten and
// read back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "records/FlexItem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string in(reinterpret_cast<const char*>(data), size);
    in = in.substr(0, strnlen(in.c_str(), in.size())); // a C text ends at its NUL
    size_t nl = in.find('\n');
    std::string name = nl == std::string::npos ? std::string("a") : in.substr(0, nl);
    std::string items = nl == std::string::npos ? in : in.substr(nl + 1);

    int len = -1;
    const char* v = GetFlexItemEntry(items.c_str(), name.c_str(), len);
    if (v && (v < items.c_str() || v + len > items.c_str() + items.size()))
        abort();
    for (int size : {0, 1, 2, 7, 32})
    {
        std::vector<char> buf(items.size() + 2, 'Z');
        GetFlexItem(items.c_str(), name.c_str(), buf.data(), size);
        size_t got = strlen(buf.data());
        if (size > 0 && got > (size_t)size - 1)
            abort();
    }
    (void)GetFlexItemLong(items.c_str(), name.c_str());
    (void)GetFlexItemDouble(items.c_str(), name.c_str());
    (void)GetFlexItemLong(items.c_str(), 7u);

    // The writer: room for the text, the new item and its delimiters.
    const std::string value = "v=1";
    std::vector<char> w(items.size() + name.size() + value.size() + 6);
    memcpy(w.data(), items.c_str(), items.size() + 1);
    int change = SetFlexItem(w.data(), name.c_str(), value.c_str());
    if ((int)strlen(w.data()) - (int)items.size() != change)
        abort();
    // A name that is whole characters without '=' or '|' is found again.
    bool wellFormed = true;
    for (size_t i = 0; i < name.size();)
    {
        unsigned char c = (unsigned char)name[i];
        if (c >= 0x81 && c <= 0xFE)
        {
            unsigned char t = i + 1 < name.size() ? (unsigned char)name[i + 1] : 0;
            if (!(t >= 0x40 && t <= 0xFE && t != 0x7F))
                wellFormed = false; // a lone lead byte would take the next byte
            i += 2;
            continue;
        }
        if (c == '=' || c == '|')
            wellFormed = false;
        ++i;
    }
    if (wellFormed)
    {
        std::vector<char> back(w.size());
        GetFlexItem(w.data(), name.c_str(), back.data(), (int)back.size());
        if (v == nullptr && value != back.data())
            abort(); // an appended item is found again
    }
    return 0;
}
