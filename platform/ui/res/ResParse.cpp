// Parsers of the compiled dialog, menu, accelerator, tool-bar and version
// resources, each bounded by the resource's size.
#include "platform/ui/res/ResFormat.h"
#include "platform/ui/res/Resources.h"

using resfmt::Reader;

namespace
{
// Gives a view into the resource's own memory, not a copy. A missing resource gives a null
// pointer, which each loader below tests before it reads.
std::pair<const void*, DWORD> Bytes(HINSTANCE module, LPCSTR name, LPCSTR type)
{
    HRSRC r = FindResource(module, name, type);
    if (!r)
        return {nullptr, 0};
    return {LockResource(LoadResource(module, r)), SizeofResource(module, r)};
}

// Reads one menu level: a count, then the items, each followed directly by its own child list, so
// even a plain command stores a count of 0. On failure the list may be partly filled; ResParseMenu
// then drops the whole template.
bool ReadItems(Reader& r, std::vector<MenuItemTemplate>& out, int depth)
{
    uint32_t n = r.U32();
    // The top level is depth 0. A list at depth 16 passes only if it is empty, since any item in
    // it would open a list at depth 17.
    if (!r.ok() || depth > resfmt::kMaxMenuDepth || n > 4096)
        return false;
    for (uint32_t i = 0; i < n && r.ok(); ++i) {
        MenuItemTemplate it;
        it.text = r.Str();
        it.id = r.U32();
        it.flags = r.U32();
        it.type = r.U32();
        it.state = r.U32();
        if (!ReadItems(r, it.children, depth + 1))
            return false;
        out.push_back(std::move(it));
    }
    return r.ok();
}
} // namespace

// Fields are read strictly in their stored order. A failed read makes the later ones give 0 or "",
// so one check after the header and one at the end are enough, and the caller's template changes
// only on full success.
bool ResParseDialog(const void* data, DWORD size, DialogTemplate* out)
{
    if (!out)
        return false;
    Reader r(data, size);
    DialogTemplate d;
    d.extended = r.U8() != 0;
    d.style = r.U32();
    d.exStyle = r.U32();
    // The comma operator fixes the order left, top, right, bottom; each read moves the position
    // on.
    d.rect.left = r.I32(), d.rect.top = r.I32(), d.rect.right = r.I32(), d.rect.bottom = r.I32();
    d.caption = r.Str();
    d.menu = r.Str();
    d.className = r.Str();
    d.fontFace = r.Str();
    d.fontSize = r.I32();
    d.fontWeight = r.I32();
    d.fontItalic = r.U8() != 0;
    d.fontCharset = r.U8();
    uint32_t n = r.U32();
    // Tested before the loop, so that a damaged count cannot start a long one.
    if (!r.ok() || n > 4096)
        return false;
    for (uint32_t i = 0; i < n && r.ok(); ++i) {
        DialogItemTemplate it;
        it.className = r.Str();
        it.text = r.Str();
        it.textId = r.I32();
        it.id = r.I32();
        it.style = r.U32();
        it.exStyle = r.U32();
        it.helpId = r.U32();
        it.rect.left = r.I32(), it.rect.top = r.I32(), it.rect.right = r.I32(), it.rect.bottom = r.I32();
        d.items.push_back(std::move(it));
    }
    // Bytes left over mean the data does not have this layout, so they are refused like missing
    // ones.
    if (!r.ok() || !r.done())
        return false;
    *out = std::move(d);
    return true;
}

bool ResParseMenu(const void* data, DWORD size, MenuTemplate* out)
{
    if (!out)
        return false;
    Reader r(data, size);
    MenuTemplate m;
    m.extended = r.U8() != 0;
    if (!ReadItems(r, m.items, 0) || !r.done())
        return false;
    *out = std::move(m);
    return true;
}

bool ResLoadDialog(HINSTANCE module, LPCSTR name, DialogTemplate* out)
{
    auto [p, n] = Bytes(module, name, RT_DIALOG);
    return p && ResParseDialog(p, n, out);
}

bool ResLoadMenu(HINSTANCE module, LPCSTR name, MenuTemplate* out)
{
    auto [p, n] = Bytes(module, name, RT_MENU);
    return p && ResParseMenu(p, n, out);
}

bool ResLoadAccelerators(HINSTANCE module, LPCSTR name, std::vector<AccelEntry>* out)
{
    auto [p, n] = Bytes(module, name, RT_ACCELERATOR);
    if (!p || !out)
        return false;
    Reader r(p, n);
    uint32_t count = r.U32();
    std::vector<AccelEntry> v;
    // Reading stops after 4096 entries of 5 bytes each without an error, and whatever follows is
    // ignored, unlike in the dialog and menu parsers.
    for (uint32_t i = 0; i < count && r.ok() && i < 4096; ++i) {
        AccelEntry e;
        e.fVirt = r.U8();
        e.key = r.U16();
        e.cmd = r.U16();
        v.push_back(e);
    }
    if (!r.ok())
        return false;
    *out = std::move(v);
    return true;
}

bool ResLoadToolbar(HINSTANCE module, LPCSTR name, ToolbarTemplate* out)
{
    auto [p, n] = Bytes(module, name, RT_TOOLBAR);
    if (!p || !out)
        return false;
    Reader r(p, n);
    // The first word must be 1. A resource too short to hold it reads as 0 and fails here too.
    if (r.U16() != 1)
        return false;
    ToolbarTemplate t;
    t.width = r.U16();
    t.height = r.U16();
    // A 16-bit count, so at most 65535. If the data ends early, the failed read adds one 0 before
    // the loop stops, and the list is then dropped with the template.
    int count = r.U16();
    for (int i = 0; i < count && r.ok(); ++i)
        t.ids.push_back(r.U16());
    if (!r.ok())
        return false;
    *out = std::move(t);
    return true;
}

bool ResLoadVersionInfo(HINSTANCE module, LPCSTR name, VersionInfo* out)
{
    auto [p, n] = Bytes(module, name, RT_VERSION);
    if (!p || !out)
        return false;
    Reader r(p, n);
    VersionInfo v;
    // Nine 32-bit values in fixed order, the high half of each version before the low one, then
    // the counted texts.
    v.fileVersionMS = r.U32(), v.fileVersionLS = r.U32();
    v.productVersionMS = r.U32(), v.productVersionLS = r.U32();
    v.fileFlagsMask = r.U32(), v.fileFlags = r.U32(), v.fileOS = r.U32(), v.fileType = r.U32();
    v.fileSubtype = r.U32();
    uint32_t count = r.U32();
    // Takes at most 256 pairs of name and value and ignores the rest. Pairs stay in stored order,
    // and repeated names are all kept.
    for (uint32_t i = 0; i < count && r.ok() && i < 256; ++i) {
        std::string k = r.Str();
        std::string val = r.Str();
        v.strings.emplace_back(k, val);
    }
    if (!r.ok())
        return false;
    *out = std::move(v);
    return true;
}
