// Test answers for modal things, the record of what was shown, and window
// pictures composed from the windows' surfaces.
#include "platform/ui/UiTest.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <deque>
#include <mutex>

#include "platform/ui/DialogManager.h"
#include "platform/ui/UiInternal.h"
#include "platform/ui/WinApp.h"

namespace uitest
{
namespace
{
// Guards the answer queues, the record and the flag below. It is not recursive, and the functions
// here hold it for their whole body, so none of them may call another that locks it.
std::mutex g_lock;
std::deque<int> g_answers;
std::deque<std::string> g_files;
std::deque<COLORREF> g_colors;
std::deque<std::pair<LOGFONT, COLORREF>> g_fonts;
std::vector<ShownModal> g_shown;
bool g_auto = false;
} // namespace

void PushAnswer(int answer)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_answers.push_back(answer);
}

void PushFileAnswer(const std::string& path)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_files.push_back(path);
}

void PushColorAnswer(COLORREF color)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_colors.push_back(color);
}

void PushFontAnswer(const LOGFONT& font, COLORREF color)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_fonts.emplace_back(font, color);
}

// Drops the queued answers only: the auto-answer flag and the record of shown modals stay as they
// are and have their own resets.
void ClearAnswers()
{
    std::lock_guard<std::mutex> g(g_lock);
    g_answers.clear();
    g_files.clear();
    g_colors.clear();
    g_fonts.clear();
}

void SetAutoAnswer(bool on)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_auto = on;
}

// Returns a copy taken under the lock, so modals recorded later do not change what the caller
// holds.
std::vector<ShownModal> Shown()
{
    std::lock_guard<std::mutex> g(g_lock);
    return g_shown;
}

void ClearShown()
{
    std::lock_guard<std::mutex> g(g_lock);
    g_shown.clear();
}

// Records the modal first, so it shows up in Shown() even when no answer is found. A queued answer
// wins over the default: with 1 queued, auto-answer on and a default of 2, the first call gives 1
// and the next gives 2. With auto-answer off the second call returns false and leaves *answer
// untouched.
bool TakeAnswer(const ShownModal& what, int defaultAnswer, int* answer)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_shown.push_back(what);
    if (!g_answers.empty())
    {
        *answer = g_answers.front();
        g_answers.pop_front();
        return true;
    }
    if (g_auto)
    {
        *answer = defaultAnswer;
        return true;
    }
    return false;
}

// Unlike TakeAnswer, this records nothing and ignores the auto-answer flag; an empty queue gives
// false and leaves *path alone.
bool TakeFileAnswer(std::string* path)
{
    std::lock_guard<std::mutex> g(g_lock);
    if (g_files.empty())
        return false;
    *path = g_files.front();
    g_files.pop_front();
    return true;
}

bool TakeColorAnswer(COLORREF* color)
{
    std::lock_guard<std::mutex> g(g_lock);
    if (g_colors.empty())
        return false;
    *color = g_colors.front();
    g_colors.pop_front();
    return true;
}

bool TakeFontAnswer(LOGFONT* font, COLORREF* color)
{
    std::lock_guard<std::mutex> g(g_lock);
    if (g_fonts.empty())
        return false;
    *font = g_fonts.front().first;
    *color = g_fonts.front().second;
    g_fonts.pop_front();
    return true;
}

// Draws h with its top left corner at `at`, then its children over it by recursion. A window
// without WS_VISIBLE is skipped together with everything below it.
static void Compose(QPainter& p, HWND h, QPoint at)
{
    ui::Wnd* w = ui::Get(h);
    if (!w || !(w->style & WS_VISIBLE))
        return;
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawImage(at, w->surface);
    std::vector<HWND> kids = w->children;
    // Children show only inside their parent's client area, as on screen.
    p.save();
    // Intersecting with the clip inherited from the ancestors keeps a grandchild inside every
    // client area above it; save and restore confine the clip to this level.
    p.setClipRect(QRect(at + QPoint(w->client.left, w->client.top),
                        QSize(std::max(0, (int)(w->client.right - w->client.left)),
                              std::max(0, (int)(w->client.bottom - w->client.top)))),
                  p.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    // The list is topmost first: draw from the bottom up.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
    {
        ui::Wnd* c = ui::Get(*it);
        if (!c)
            continue;
        // A child's rect is relative to the parent's client area: with `at` (0,0), a client origin
        // of (4,20) and a child at (10,5), the child is drawn at (14,25).
        Compose(p, *it, at + QPoint(w->client.left + c->rect.left, w->client.top + c->rect.top));
    }
    p.restore();
}

QImage RenderWindow(HWND h)
{
    ui::Wnd* w = ui::Get(h);
    if (!w)
        return QImage();
    ui::PaintTree(h);
    // Painting runs window procedures, which may destroy the window, so the record is looked up
    // again.
    if (!(w = ui::Get(h)))
        return QImage();
    // At least 1x1, because a QImage with a zero side is null and would look like a missing
    // window.
    QImage img(std::max(1, (int)(w->rect.right - w->rect.left)), std::max(1, (int)(w->rect.bottom - w->rect.top)),
               QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    bool wasVisible = w->style & WS_VISIBLE;
    w->style |= WS_VISIBLE; // a hidden window is drawn all the same
    Compose(p, h, QPoint(0, 0));
    if (!wasVisible)
        w->style &= ~(DWORD)WS_VISIBLE;
    return img;
}

bool RenderWindowToPng(HWND h, const char* path)
{
    QImage img = RenderWindow(h);
    return !img.isNull() && img.save(QString::fromUtf8(path), "PNG");
}
} // namespace uitest

namespace uitest
{
QWidget* WidgetOf(HWND h)
{
    ui::Wnd* w = ui::Get(h);
    return w ? w->widget : nullptr;
}

// The widget turns these events into queued messages, so the window procedure sees the keys once
// the queue is pumped.
void TypeKey(HWND h, int qtKey, Qt::KeyboardModifiers mods, const QString& text)
{
    QWidget* w = WidgetOf(h);
    if (!w)
        return;
    QKeyEvent down(QEvent::KeyPress, qtKey, mods, text);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, qtKey, mods, text);
    QApplication::sendEvent(w, &up);
}

void Click(HWND h, int x, int y, Qt::MouseButton button)
{
    QWidget* w = WidgetOf(h);
    ui::Wnd* wnd = ui::Get(h);
    if (!w || !wnd)
        return;
    // x and y are client coordinates while the widget covers the whole window, hence the added
    // client origin.
    QPoint local(x + wnd->client.left, y + wnd->client.top);
    QPoint global = ui::WindowOriginOnScreen(wnd) + local;
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(local), QPointF(global), button, button, Qt::NoModifier);
    QApplication::sendEvent(w, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(local), QPointF(global), button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &up);
}

void Drag(HWND h, int x0, int y0, int x1, int y1, Qt::MouseButton button)
{
    auto send = [&](QEvent::Type type, int x, int y, Qt::MouseButtons held) {
        // The window may have gone with what the last step dispatched.
        QWidget* w = WidgetOf(h);
        ui::Wnd* wnd = ui::Get(h);
        if (!w || !wnd)
            return;
        // Worked out anew for each step, since the messages pumped after the previous one may have
        // moved the window.
        QPoint local(x + wnd->client.left, y + wnd->client.top);
        QPoint global = ui::WindowOriginOnScreen(wnd) + local;
        QMouseEvent e(type, QPointF(local), QPointF(global), type == QEvent::MouseMove ? Qt::NoButton : button,
                      held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
        Pump();
    };
    send(QEvent::MouseButtonPress, x0, y0, button);
    const int steps = 4;
    // Multiplying before dividing makes the last step land exactly on the end point: from 10 to 20
    // the moves go to 12, 15, 17 and 20.
    for (int i = 1; i <= steps; ++i)
        send(QEvent::MouseMove, x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, button);
    send(QEvent::MouseButtonRelease, x1, y1, Qt::NoButton);
}

void Pump(HWND dlg)
{
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
    {
        if (m.message == WM_QUIT)
        {
            // PeekMessage has already removed the quit message, so it is posted again for the
            // outer loop; going on here would fetch it again without end.
            PostQuitMessage((int)m.wParam);
            return;
        }
        // A message taken by the dialog or by the pre-translation has been handled and must not be
        // dispatched a second time.
        if (dlg && IsDialogMessage(dlg, &m))
            continue;
        if (!dlg && AfxPreTranslateMessage(&m))
            continue;
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}
} // namespace uitest
