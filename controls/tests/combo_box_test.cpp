// The dictionary combo boxes and edit: values beside texts, look-ups by value
// and text, items the list refuses, typed keys and rotation; and the colour
// picker's items, active colour and custom colour.
#include "controls/ColorPickCtrl.h"
#include "controls/EnumComboBox.h"
#include "controls/EnumEdit.h"
#include "controls/FlexComboBox.h"
#include "controls/tests/FormTest.h"

namespace
{
// A list that refuses one text, as a full list refuses an item.
class CRefusingCombo : public CFlexComboBox
{
public:
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
    {
        // Answering before the base class sees the message means the list really holds no such
        // item. The test of lp keeps strcmp away from a null text.
        if (msg == CB_ADDSTRING && lp && !strcmp((const char*)lp, "满"))
            return CB_ERRSPACE;
        return CFlexComboBox::WindowProc(msg, wp, lp);
    }
};

struct ComboForm : ::testing::Test
{
    CFormHost host;
    CRefusingCombo flex;
    CEnumComboBox enumCombo;
    CEnumEdit enumEdit;
    CColorPickCtrl color;
    void SetUp() override
    {
        FormTestApp();
        // Answers left over from an earlier test would otherwise be taken by the colour dialog.
        uitest::ClearAnswers();
        // Item 41 is CBS_DROPDOWN because its test types into the edit part. Item 43 asks for
        // CBS_SORT and for no owner drawing, so that the picker has to correct both styles when it
        // is attached.
        ASSERT_TRUE(host.Open(FormTemplate({
            FormItem("COMBOBOX", "", 40, WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, RECT{10, 10, 100, 80}),
            FormItem("COMBOBOX", "", 41, WS_TABSTOP | CBS_DROPDOWN | WS_VSCROLL, RECT{10, 30, 100, 100}),
            FormItem("EDIT", "", 42, WS_TABSTOP | WS_BORDER, RECT{10, 50, 100, 62}),
            FormItem("COMBOBOX", "", 43, WS_TABSTOP | CBS_DROPDOWNLIST | CBS_SORT, RECT{10, 70, 100, 150}),
        })));
        ASSERT_TRUE(flex.SubclassDlgItem(40, &host));
        ASSERT_TRUE(enumCombo.SubclassDlgItem(41, &host));
        ASSERT_TRUE(enumEdit.SubclassDlgItem(42, &host));
        ASSERT_TRUE(color.SubclassDlgItem(43, &host));
    }
};

TEST_F(ComboForm, ValueComboLooksUpValuesAndTexts)
{
    // A bar separates the entries and a comma separates the value from its text. The value is what
    // SetSel looks up, and SetNote changes only the text.
    flex.SetString("1,买入|2,卖出");
    ASSERT_EQ(flex.GetCount(), 2);
    EXPECT_EQ(std::string(flex.GetNote(0)), "买入");
    EXPECT_EQ(std::string(flex.GetNote(1)), "卖出");
    EXPECT_EQ(std::string(flex.GetString(1)), "2");
    // The suffix picks the overload for numbers. The result is the item's index, not its value.
    EXPECT_EQ(flex.SetSel(2L), 1);
    EXPECT_EQ(flex.GetCurSel(), 1);
    // Index -1 stands for the current selection, here item 1 with value 2.
    EXPECT_EQ(flex.GetLong(-1), 2);
    EXPECT_EQ(flex.SetSel("1"), 0);
    EXPECT_EQ(flex.SetSel("3"), -1);
    EXPECT_EQ(flex.GetCurSel(), 0) << "no match leaves the selection";
    EXPECT_EQ(std::string(flex.GetString(2)), "") << "past the last item";
    flex.SetNote(1, "卖出委托");
    EXPECT_EQ(std::string(flex.GetNote(1)), "卖出委托");
    EXPECT_EQ(std::string(flex.GetString(1)), "2") << "the value stays";
    flex.Rotate(1);
    EXPECT_EQ(flex.GetCurSel(), 1) << "previous from the first wraps to the last";
    // From the last item, 1, the step forward wraps to 0.
    flex.Rotate(0);
    EXPECT_EQ(flex.GetCurSel(), 0);
    // A new string replaces the old entries, so index 0 is now the value 5.
    flex.SetString("5|6,六");
    EXPECT_EQ(std::string(flex.GetNote(0)), "5") << "an entry without text shows its value";
    EXPECT_EQ(std::string(flex.GetNote(1)), "六");
}

TEST_F(ComboForm, ARefusedItemTakesNoValue)
{
    flex.ResetContent();
    EXPECT_EQ(flex.AddString("0", "限价"), 0);
    // The refusal comes back as a negative code and not as an index, so the test asks for less
    // than 0.
    EXPECT_LT(flex.AddString("9", "满"), 0);
    EXPECT_EQ(flex.AddString(1L, "市价"), 1);
    EXPECT_EQ(flex.GetValueCount(), 2);
    // Values are looked up by item index. Had the refused "9" been kept, every later value would
    // be off by one and item 1 would answer "9".
    EXPECT_EQ(std::string(flex.GetString(1)), "1") << "item 1 still carries its own value";
}

TEST_F(ComboForm, EnumComboListsKeysAndTypedKeysSelect)
{
    enumCombo.SetEnumDict("1,买入|2,卖出");
    ASSERT_EQ(enumCombo.GetEnumCount(), 2);
    CString item;
    enumCombo.GetLBText(0, item);
    // An item is the key, two spaces, the text and one trailing space.
    EXPECT_EQ(std::string(item), "1  买入 ");
    enumCombo.GetLBText(1, item);
    EXPECT_EQ(std::string(item), "2  卖出 ");
    EXPECT_EQ(enumCombo.GetEnumIndex(), 0);
    // The first child of a CBS_DROPDOWN combo box is its edit part, which is the window that
    // receives the typed keys.
    HWND edit = ::GetWindow(enumCombo.m_hWnd, GW_CHILD);
    ASSERT_NE(edit, nullptr);
    ::SetFocus(edit);
    // Cleared so that the counts below cover only the typed keys and not the filling of the list.
    host.notes.clear();
    uitest::TypeKey(edit, Qt::Key_2, Qt::NoModifier, "2");
    uitest::Pump();
    EXPECT_EQ(enumCombo.GetEnumIndex(), 1);
    EXPECT_EQ(std::string(enumCombo.GetEnumText(-1)), "卖出");
    EXPECT_EQ(host.Count(41, CBN_SELCHANGE), 1);
    uitest::TypeKey(edit, Qt::Key_2, Qt::NoModifier, "2");
    uitest::Pump();
    EXPECT_EQ(host.Count(41, CBN_SELCHANGE), 1) << "the same key again sends nothing";
    ::SetWindowText(edit, "别的");
    EXPECT_EQ(WindowText(edit), "卖出") << "the edit part cannot be set from outside";
    // A new dictionary keeps the current value although its place moved.
    enumCombo.SetEnumDict("0,撤单|1,买入|2,卖出");
    // Value 2 was at index 1 and is at index 2 in the new dictionary. Keeping the index would have
    // switched the choice to 买入.
    EXPECT_EQ(enumCombo.GetEnumIndex(), 2);
    EXPECT_EQ(std::string(enumCombo.GetEnumValue(-1)), "2");
    enumCombo.Rotate(0);
    EXPECT_EQ(enumCombo.GetEnumIndex(), 0) << "next from the last wraps to the first";
    // Hot keys are given per value and take over from the values as the keys to type: "s" now
    // selects value 2.
    enumCombo.SetEnumHotKey("0,c|1,b|2,s");
    EXPECT_EQ(std::string(enumCombo.GetNote()), "c：撤单 b：买入 s：卖出 ");
    // The selection is at index 0 here, so ending on value 2 shows that the key had an effect.
    uitest::TypeKey(edit, Qt::Key_S, Qt::ShiftModifier, "S");
    uitest::Pump();
    EXPECT_EQ(std::string(enumCombo.GetEnumValue(-1)), "2") << "'S' and 's' are one key";
}

TEST_F(ComboForm, EnumEditTakesOnlyValues)
{
    enumEdit.SetEnumDict("A,上海|B,深圳");
    // Loading the dictionary selects its first entry, and the edit shows the entry's text while
    // the user types its value.
    EXPECT_EQ(WindowText(enumEdit.m_hWnd), "上海");
    enumEdit.SetFocus();
    host.notes.clear();
    uitest::TypeKey(enumEdit.m_hWnd, Qt::Key_B, Qt::ShiftModifier, "B");
    uitest::Pump();
    EXPECT_EQ(WindowText(enumEdit.m_hWnd), "深圳");
    EXPECT_GE(host.Count(42, EN_CHANGE), 1);
    // Neither key may alter the text, since a partly erased text would match no entry.
    uitest::TypeKey(enumEdit.m_hWnd, Qt::Key_Backspace);
    uitest::TypeKey(enumEdit.m_hWnd, Qt::Key_Delete);
    uitest::Pump();
    EXPECT_EQ(WindowText(enumEdit.m_hWnd), "深圳");
    enumEdit.Rotate(0);
    EXPECT_EQ(WindowText(enumEdit.m_hWnd), "上海") << "the last entry rotates to the first";
    EXPECT_EQ(enumEdit.GetEnumCount(), 2);
}

TEST_F(ComboForm, ColourPickerItemsAndActiveColour)
{
    ASSERT_EQ(color.GetCount(), 18);
    EXPECT_FALSE(color.GetStyle() & CBS_SORT);
    EXPECT_TRUE(color.GetStyle() & CBS_OWNERDRAWFIXED);
    // A COLORREF holds red in its lowest byte, so 0x800000 is a dark blue and 0x0000FF is red.
    // 0xFFFFFFFF is no real colour: it marks the default, and also 其他 while no custom colour is
    // set.
    const struct
    {
        int item;
        const char* name;
        COLORREF c;
    } table[] = {{0, "默认", 0xFFFFFFFF}, {1, "黑色", 0x000000}, {5, "海军蓝", 0x800000},
                 {10, "红色", 0x0000FF},  {16, "白色", 0xFFFFFF}, {17, "其他", 0xFFFFFFFF}};
    for (auto& k : table) {
        CString name;
        color.GetLBText(k.item, name);
        EXPECT_EQ(std::string(name), k.name);
        // The default entry is checked by name only.
        if (k.item != 0) {
            EXPECT_EQ((COLORREF)color.GetItemData(k.item), k.c) << k.name;
        }
    }
    // A colour in the list selects its own entry and any other selects 17. The order matters:
    // 0x123456 comes before 0xC0C0C0, so the check after the loop shows that choosing a named
    // colour leaves the custom one in place.
    const struct
    {
        COLORREF set;
        int selected;
    } actives[] = {{0x0000FF, 10}, {0xFFFFFFFF, 0}, {0x123456, 17}, {0xC0C0C0, 9}};
    for (auto& k : actives) {
        color.SetActiveColor(k.set);
        EXPECT_EQ(color.GetCurSel(), k.selected);
        EXPECT_EQ(color.GetActiveColor(), k.set);
    }
    EXPECT_EQ((COLORREF)color.GetItemData(17), 0x123456u) << "其他 keeps the custom colour for its swatch";
}

TEST_F(ComboForm, ChoosingOtherOpensTheColourDialog)
{
    color.SetActiveColor(0x00FF00);
    // Cancelled with no custom colour: the previous colour stays.
    uitest::PushAnswer(IDCANCEL);
    color.SetCurSel(17);
    // SetCurSel sends no notification, so the test sends the one that a user's choice would cause.
    // It goes to the parent, which has to pass it back to the picker.
    host.SendMessage(WM_COMMAND, MAKEWPARAM(43, CBN_SELENDOK), (LPARAM)color.m_hWnd);
    EXPECT_EQ(color.GetActiveColor(), 0x00FF00u);
    // The selection returns to the entry of the old colour instead of staying on 17.
    EXPECT_EQ(color.GetCurSel(), 11);
    // Pure white from the dialog selects the named entry.
    uitest::PushAnswer(IDOK);
    uitest::PushColorAnswer(0xFFFFFF);
    color.SetCurSel(17);
    host.notes.clear();
    host.SendMessage(WM_COMMAND, MAKEWPARAM(43, CBN_SELENDOK), (LPARAM)color.m_hWnd);
    EXPECT_EQ(color.GetActiveColor(), 0xFFFFFFu);
    EXPECT_EQ(color.GetCurSel(), 16);
    EXPECT_EQ(host.Count(43, CBN_SELENDOK), 0) << "the picker handles it alone";
    // Any other colour: 其他 with a swatch.
    uitest::PushAnswer(IDOK);
    uitest::PushColorAnswer(0x345678);
    color.SetCurSel(17);
    host.SendMessage(WM_COMMAND, MAKEWPARAM(43, CBN_SELENDOK), (LPARAM)color.m_hWnd);
    EXPECT_EQ(color.GetActiveColor(), 0x345678u);
    EXPECT_EQ(color.GetCurSel(), 17);
    bool asked = false;
    for (const uitest::ShownModal& m : uitest::Shown())
        asked |= m.kind == "ColorDialog";
    EXPECT_TRUE(asked);
}
} // namespace
