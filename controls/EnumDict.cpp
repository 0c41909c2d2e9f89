/*
 * Reads entries straight out of the dictionary string on each call and keeps no parsed copy:
 * EnumFind counts the entries, then compares their values one by one through EnumField.
 */
#include "controls/EnumDict.h"

#include <cstring>

#include "records/StringFunc.h"

std::string EnumField(const std::string& dict, int i, int field)
{
    // Starts empty, so a negative i gives back "" without a look-up.
    char buf[128] = "";
    if (i >= 0)
        GetSubSubString(dict.c_str(), '|', i, ',', field, buf, sizeof buf);
    return buf;
}

int EnumFind(const std::string& dict, const char* value)
{
    if (!value)
        return -1;
    int entries = EnumCount(dict);
    for (int i = 0; i < entries; ++i)
        if (EnumField(dict, i, 0) == value)
            return i;
    return -1;
}

int EnumCount(const std::string& dict)
{
    // One more than the bars: "1,A|2,B" has one bar and two entries.
    int entries = 1;
    for (char c : dict)
        if (c == '|')
            ++entries;
    return entries;
}

CString EnumFieldAt(const std::string& dict, int i, int current, int field)
{
    return CString(EnumField(dict, i < 0 ? current : i, field).c_str());
}

int EnumSpinStep(WPARAM key, UINT previousKey, UINT nextKey)
{
    if (previousKey && key == previousKey)
        return 1;
    if (nextKey && key == nextKey)
        return 0;
    return -1;
}
