#pragma once
// The picture catalogue: every picture of a drive in one sorted list.

namespace kestrelle {

namespace forms {
class ListBox;
}

// Empties a list box in one operation.
void ClearListBox(forms::ListBox& list);
// Walks every folder of the drive shown in Drive1 and fills List1.
void BuildCatalogue();

}  // namespace kestrelle
