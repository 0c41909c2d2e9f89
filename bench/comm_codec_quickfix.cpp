// The QuickFIX side of the codec benchmark (compiled as C++14).
#include <quickfix/Message.h>

#include <cstdio>

#include "bench/comm_codec_fields.h"

namespace codecbench
{
namespace
{
// Written once by QuickFixSetUp and only read afterwards; the set-up must run before the first
// round trip, whose field lookups would otherwise find nothing.
std::string g_answer;
}

void QuickFixSetUp()
{
    FIX::Message answer;
    answer.getHeader().setField(FIX::BeginString("FIX.4.4"));
    answer.getHeader().setField(FIX::MsgType("U1"));
    for (const Field& f : Fields())
    {
        // Ample for these fields: the longest text has 8 characters, and %g prints the reals, 14.5
        // to 29.5, exactly.
        char text[64];
        if (f.kind == Field::Text)
            snprintf(text, sizeof(text), "%s", f.text);
        else if (f.kind == Field::Long)
            snprintf(text, sizeof(text), "%d", f.number);
        else
            snprintf(text, sizeof(text), "%g", f.real);
        answer.setField(f.tag, text);
    }
    g_answer = answer.toString();
}

size_t QuickFixRoundTrip()
{
    FIX::Message request;
    request.getHeader().setField(FIX::BeginString("FIX.4.4"));
    request.getHeader().setField(FIX::MsgType("U1"));
    for (const Field& f : Fields())
        switch (f.kind)
        {
        case Field::Text:
            request.setField(FIX::StringField(f.tag, f.text));
            break;
        case Field::Long:
            request.setField(FIX::IntField(f.tag, f.number));
            break;
        case Field::Real:
            request.setField(FIX::DoubleField(f.tag, f.real));
            break;
        }
    std::string wire = request.toString();
    // Parses the answer rendered at set-up, not the request just built; false skips the body
    // length and checksum validation.
    FIX::Message parsed(g_answer, false);
    size_t sum = wire.size();
    for (const Field& f : Fields())
        sum += parsed.getField(f.tag).size();
    // The sum depends on both the rendered request and every field read, so the caller can keep
    // that work from being optimized away.
    return sum;
}
} // namespace codecbench
