#include "controls/EnumDict.h"

#include <cstring>

#include "records/StringFunc.h"

std::string EnumField(const std::string& dict, int i, int field)
{
    char buf[128] = "";
    if (i >= 0)
        GetSubSubString(dict.c_str(), '|', i, ',', field, buf, sizeof buf);
    return buf;
}

int EnumFind(const std::string& dict, const char* value)
{
    if (!value)
        return -1;
    int entries = 1;
    for (char c : dict)
        if (c == '|')
            ++entries;
    for (int i = 0; i < entries; ++i)
        if (EnumField(dict, i, 0) == value)
            return i;
    return -1;
}
