// CFlexFormView: registered items keep their right/bottom distance or stretch
// as the form view is resized, measured against its first client rectangle.
#include "controls/FlexFormView.h"

#include "controls/tests/FormTest.h"

namespace
{
class CSampleView : public CFlexFormView
{
public:
    explicit CSampleView(const DialogTemplate* tpl) : CFlexFormView(tpl) {}
    // The MFC base version ends in "delete this", which must not run on the view the test keeps on
    // its stack.
    void PostNcDestroy() override {} // owned by the test
};

TEST(FlexFormView, ItemsFollowTheRightAndBottomEdges)
{
    FormTestApp();
    CFormHost frame;
    ASSERT_TRUE(frame.Open(FormTemplate({}, RECT{0, 0, 300, 200})));
    DialogTemplate t;
    t.style = WS_CHILD | WS_VISIBLE;
    t.fontFace = "宋体";
    t.fontSize = 9;
    t.rect = RECT{0, 0, 200, 120};
    t.items = {FormItem("BUTTON", "确定", 1, BS_PUSHBUTTON, RECT{140, 90, 190, 104}),
               FormItem("EDIT", "", 2, WS_BORDER, RECT{10, 10, 190, 80})};
    CSampleView view(&t);
    RECT r{0, 0, 300, 200};
    ASSERT_TRUE(view.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, r, &frame, 0xE900));
    uitest::Pump();
    RECT c0, ok0, ed0;
    view.GetClientRect(&c0);
    auto rectOf = [&](int id)
    {
        RECT x;
        ::GetWindowRect(::GetDlgItem(view.m_hWnd, id), &x);
        ::MapWindowPoints(nullptr, view.m_hWnd, (LPPOINT)&x, 2);
        return x;
    };
    ASSERT_TRUE(
        view.SetItemAlign(1u, 0x1 | 0x2)); // aligned at once, against the first client rectangle
    ASSERT_TRUE(view.SetItemAlign(2u, 0x4 | 0x8));
    EXPECT_FALSE(view.SetItemAlign((CWnd*)nullptr, 0x1));
    // The template is laid out in dialog units, so the starting positions are read from the
    // windows. They are read after SetItemAlign because that call may already move an item.
    ok0 = rectOf(1);
    ed0 = rectOf(2);
    view.MoveWindow(0, 0, 360, 250, TRUE);
    uitest::Pump();
    RECT c1, ok1 = rectOf(1), ed1 = rectOf(2);
    // The checks compare against measured client rectangles and not against the size passed to
    // MoveWindow, so they do not depend on what the frame takes up.
    view.GetClientRect(&c1);
    EXPECT_EQ(c1.right - ok1.right, c0.right - ok0.right);
    EXPECT_EQ(c1.bottom - ok1.bottom, c0.bottom - ok0.bottom);
    EXPECT_EQ(ed1.left, ed0.left);
    EXPECT_EQ(ed1.right - ed0.right, c1.right - c0.right);
    EXPECT_EQ(ed1.bottom - ed0.bottom, c1.bottom - c0.bottom);
    EXPECT_TRUE(view.IsKindOf(RUNTIME_CLASS(CFormView)));
    // Destroyed while the object is still whole, so that the override of PostNcDestroy is the one
    // called. During a base class destructor the base version would run.
    view.DestroyWindow();
}
} // namespace
