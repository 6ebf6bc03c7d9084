// The picture catalogue and the activation check. Not built yet: the
// handlers are bound so the main window's wiring is complete, and the
// browser calls ClearListBox and BuildCatalogue at the places they belong.

#include "main_window/catalogue.h"
#include "main_window/form3.h"

namespace kestrelle {

void ClearListBox(forms::ListBox& list) { list.Clear(); }

void BuildCatalogue() {}

void Form3::ShowAllFiles_Click() {}
void Form3::Command2_Click() {}
void Form3::List1_Click() {}
void Form3::List1_DblClick() {}
void Form3::Timer1_Timer() {}

}  // namespace kestrelle
