// The 20 fields that every codec of the codec benchmark builds and reads.
// Kept C++14-clean: the QuickFIX side is compiled as C++14 (its headers
// carry dynamic throw() clauses, which C++17 removed).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace codecbench
{
struct Field
{
    int tag;
    enum Kind
    {
        Text,
        Long,
        Real
    } kind;
    const char* text;
    int number;
    double real;
};

inline const std::vector<Field>& Fields()
{
    static const std::vector<Field> fields = [] {
        std::vector<Field> f;
        const char* texts[] = {"00012345", "A0001", "ZH000123", "20261221", "CNY"};
        for (int i = 0; i < 20; ++i)
        {
            int tag = 600 + i * 7;
            if (i % 3 == 0)
                f.push_back({tag, Field::Text, texts[i % 5], 0, 0});
            else if (i % 3 == 1)
                f.push_back({tag, Field::Long, nullptr, 1000 + i * 37, 0});
            else
                f.push_back({tag, Field::Real, nullptr, 0, 12.5 + i});
        }
        return f;
    }();
    return fields;
}

// QuickFIX doing the same work: set up the answer message once, then per
// call build and render a request and parse the answer and get its fields.
void QuickFixSetUp();
size_t QuickFixRoundTrip();
} // namespace codecbench
