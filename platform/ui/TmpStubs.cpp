/*
 * Both functions have empty bodies, so calling them registers nothing.
 */
namespace ui {
void RegisterListBoxClass() {}
void RegisterComboBoxClass() {}
}
