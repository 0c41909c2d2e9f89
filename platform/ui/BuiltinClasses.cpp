// The window classes every program has: controls and the dialog class.
#include <mutex>

#include "platform/ui/UiInternal.h"

namespace ui
{
// Each control's file registers its class through one of these.
void RegisterDialogClass();
void RegisterButtonClass();
void RegisterStaticClass();
void RegisterEditClass();
void RegisterListBoxClass();
void RegisterComboBoxClass();
void RegisterUpDownClass();
void RegisterSmallControlClasses();
void RegisterToolTipClass();
void RegisterListViewClass();
void RegisterToolBarClass();
void RegisterStatusBarClass();
void RegisterAnimateClass();
void RegisterReBarClass();

void RegisterBuiltinClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterDialogClass();
        RegisterButtonClass();
        RegisterStaticClass();
        RegisterEditClass();
        RegisterListBoxClass();
        RegisterComboBoxClass();
        RegisterUpDownClass();
        RegisterSmallControlClasses();
        RegisterToolTipClass();
        RegisterListViewClass();
        RegisterToolBarClass();
        RegisterStatusBarClass();
        RegisterAnimateClass();
        RegisterReBarClass();
    });
}
} // namespace ui
