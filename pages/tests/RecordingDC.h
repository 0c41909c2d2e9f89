// A memory DC that records every text drawn with DrawText, with its colour
// and rectangle, for the tests of self-painted windows.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/Afx.h"

namespace pagetest
{
struct DrawnText
{
    std::string text;
    COLORREF colour;
    RECT rect;
    UINT format;
};

class RecordingDC : public CDC
{
public:
    RecordingDC(int width, int height)
    {
        CreateCompatibleDC(nullptr);
        m_bitmap.CreateBitmap(width, height, 1, 32, nullptr);
        m_old = SelectObject(&m_bitmap);
    }
    ~RecordingDC() override
    {
        SelectObject(m_old);
    }
    int DrawText(LPCSTR text, int len, LPRECT r, UINT format) override
    {
        std::string t = len < 0 ? std::string(text) : std::string(text, (size_t)len);
        drawn.push_back(DrawnText{t, GetTextColor(), *r, format});
        return CDC::DrawText(text, len, r, format);
    }
    // The first text drawn equal to t, or null.
    const DrawnText* Find(const std::string& t) const
    {
        for (const auto& d : drawn)
            if (d.text == t)
                return &d;
        return nullptr;
    }
    int Count(const std::string& t) const
    {
        int n = 0;
        for (const auto& d : drawn)
            n += d.text == t;
        return n;
    }
    std::vector<DrawnText> drawn;

private:
    CBitmap m_bitmap;
    CBitmap* m_old = nullptr;
};
} // namespace pagetest
