// The tri-state check tree: setting a value down the subtree and recomputing
// every ancestor, the values outside 0..2, a click on the state image
// toggling (and a click on the label not), and the state images it installs.
#include "controls/FlexTreeCtrl.h"

#include <map>
#include <string>

#include "controls/tests/DrawTest.h"
#include "platform/ui/UiTest.h"

namespace
{
struct TreeFixture : ::testing::Test
{
    HWND top = nullptr;
    CWnd host; // a framework parent, which reflects the tree's NM_CLICK back to it
    CFlexTreeCtrl tree;
    std::map<std::string, HTREEITEM> items;

    void SetUp() override
    {
        top = CreateWindowEx(0, "#32770", "t", WS_POPUP | WS_VISIBLE, 40, 40, 300, 300, nullptr,
                             nullptr, nullptr, nullptr);
        ASSERT_TRUE(host.SubclassWindow(top));
        HWND h = CreateWindowEx(0, WC_TREEVIEW, "",
                                WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, 0, 0, 280,
                                280, top, (HMENU)7, nullptr, nullptr);
        ASSERT_TRUE(tree.SubclassWindow(h));
        // A
        // +- B
        // |  +- C
        // |  +- D
        // +- E
        // F
        Add("A", TVI_ROOT);
        Add("B", items["A"]);
        Add("C", items["B"]);
        Add("D", items["B"]);
        Add("E", items["A"]);
        Add("F", TVI_ROOT);
        for (auto& [name, it] : items)
            tree.Expand(it, TVE_EXPAND);
    }
    void TearDown() override
    {
        if (tree.m_hWnd)
            tree.DestroyWindow();
        host.DestroyWindow();
    }
    void Add(const char* name, HTREEITEM parent) { items[name] = tree.InsertItem(name, parent); }
    // The check values of A..F as a text, e.g. "202100".
    std::string Values()
    {
        std::string s;
        for (const char* n : {"A", "B", "C", "D", "E", "F"})
            s += char('0' + tree.GetCheckImage(items[n]));
        return s;
    }
    // A point of the item's row in client coordinates with the hit flags asked.
    bool PointOn(HTREEITEM it, UINT want, POINT* out)
    {
        RECT r;
        if (!tree.GetItemRect(it, &r, FALSE))
            return false;
        for (int x = 0; x < r.right; ++x)
        {
            UINT flags = 0;
            POINT p{x, (r.top + r.bottom) / 2};
            if (tree.HitTest(CPoint(p), &flags) == it && (flags & want))
            {
                *out = p;
                return true;
            }
        }
        return false;
    }
    void ClickAt(POINT p)
    {
        POINT s = p;
        tree.ClientToScreen(&s);
        SetCursorPos(s.x, s.y);
        POINT now;
        GetCursorPos(&now);
        EXPECT_EQ(now.x, s.x);
        EXPECT_EQ(now.y, s.y);
        uitest::Click(tree.m_hWnd, p.x, p.y);
        uitest::Pump();
    }
};

TEST_F(TreeFixture, ItemsWithoutStateImageReadUnchecked)
{
    EXPECT_EQ(Values(), "000000");
    EXPECT_EQ(tree.GetItemState(items["C"], TVIS_STATEIMAGEMASK), 0u);
}

TEST_F(TreeFixture, PropagationDownAndUp)
{
    struct Step
    {
        const char* what;
        const char* item;
        int value;
        const char* values; // A B C D E F afterwards
    };
    const Step steps[] = {
        {"one grandchild checked: its parent and the top item are partly checked", "C", 1,
         "221000"},
        {"the other grandchild too: B checked, A still partly (E unchecked)", "D", 1, "211100"},
        {"E checked: A checked", "E", 1, "111110"},
        {"setting 2 directly shows partly checked but unchecks the subtree", "B", 2, "220010"},
        {"A parent whose only checked-ness is a partly checked child shows 2", "E", 0, "220000"},
        {"checking the top checks all below", "A", 1, "111110"},
        {"3 counts as 0: unchecks the item and its subtree", "B", 3, "200010"},
        {"-1 counts as 0", "A", -1, "000000"},
        {"a second top-level item is alone", "F", 1, "000001"},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        tree.SetCheckImage(items[s.item], s.value);
        EXPECT_EQ(Values(), s.values);
    }
    // The invisible root is never written: setting NULL does nothing.
    tree.SetCheckImage(nullptr, 1);
    EXPECT_EQ(Values(), "000001");
}

TEST_F(TreeFixture, ParentOfAPartlyCheckedOnlyChildIsPartly)
{
    // G with the single child H, which has two children one checked.
    Add("G", TVI_ROOT);
    Add("H", items["G"]);
    Add("I", items["H"]);
    Add("J", items["H"]);
    tree.SetCheckImage(items["I"], 1);
    EXPECT_EQ(tree.GetCheckImage(items["H"]), 2);
    EXPECT_EQ(tree.GetCheckImage(items["G"]), 2);
    tree.SetCheckImage(items["J"], 1);
    EXPECT_EQ(tree.GetCheckImage(items["H"]), 1) << "the last unchecked child checked";
    EXPECT_EQ(tree.GetCheckImage(items["G"]), 1);
}

TEST_F(TreeFixture, ClickOnTheStateImageToggles)
{
    POINT p;
    ASSERT_TRUE(PointOn(items["B"], TVHT_ONITEMSTATEICON, &p)) << "the state images are installed";
    p.x += 2;
    ClickAt(p);
    EXPECT_EQ(Values(), "211100") << "unchecked -> checked with its subtree";
    tree.SetCheckImage(items["C"], 0);
    EXPECT_EQ(Values(), "220100");
    p.x += 5; // not at the same place: that would be a double click
    ClickAt(p);
    EXPECT_EQ(Values(), "000000") << "partly checked -> unchecked with its subtree";

    POINT label;
    ASSERT_TRUE(PointOn(items["B"], TVHT_ONITEMLABEL, &label));
    ClickAt(label);
    EXPECT_EQ(Values(), "000000") << "a click on the label changes nothing";
    EXPECT_EQ(tree.GetSelectedItem(), items["B"]);
    tree.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(Values(), "000000") << "the keyboard does not toggle";
    tree.SetFocus();
    uitest::TypeKey(tree.m_hWnd, Qt::Key_Space, Qt::NoModifier, " ");
    uitest::Pump();
    EXPECT_EQ(Values(), "000000") << "nor does Space typed";
}

TEST_F(TreeFixture, StateImagesFromTheHeldFile)
{
    int length = 0;
    const BYTE* file = CFlexTreeCtrl::StateImageFile(&length);
    EXPECT_EQ(length, 2754);
    EXPECT_EQ(file[0], 'B');
    HIMAGELIST il = (HIMAGELIST)tree.SendMessage(TVM_GETIMAGELIST, TVSIL_STATE);
    ASSERT_EQ(il, tree.GetStateImages().GetSafeHandle());
    EXPECT_EQ(ImageList_GetImageCount(il), 4);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(il, &cx, &cy);
    EXPECT_EQ(cx, 15);
    EXPECT_EQ(cy, 15);
    struct Case
    {
        int image;
        COLORREF tick; // at (6, 9), on the tick's lowest stroke
    };
    for (Case k :
         {Case{1, RGB(255, 255, 255)}, Case{2, RGB(34, 160, 34)}, Case{3, RGB(150, 150, 150)}})
    {
        Canvas cv(15, 15, RGB(1, 2, 3));
        ImageList_Draw(il, k.image, cv.dc, 0, 0, ILD_TRANSPARENT);
        EXPECT_EQ(cv.At(6, 9), k.tick) << k.image;
        EXPECT_EQ(cv.At(1, 7), RGB(28, 81, 128)) << "the box's edge";
        EXPECT_EQ(cv.At(0, 0), RGB(1, 2, 3)) << "the mask colour is transparent";
    }
}
} // namespace
