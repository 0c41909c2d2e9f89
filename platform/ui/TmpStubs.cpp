namespace ui {
void RegisterDialogClass() {}
void RegisterButtonClass() {}
void RegisterStaticClass() {}
void RegisterEditClass() {}
void RegisterListBoxClass() {}
void RegisterComboBoxClass() {}
}
