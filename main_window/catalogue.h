// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The picture catalogue: every picture of a drive in one sorted list, List1,
// built by a breadth-first walk of the drive's folders with the hidden lists
// Dir2 and File2 (the activation check, which refreshes it when the user
// comes back to the program, is activation.h's).

#include "platform/files/folder_contents.h"

#include <string>

namespace kestrelle {

class Form3;

namespace forms {
class ListBox;
}

// Walks every folder of the drive shown in Drive1 and fills List1,
// FolderList and FolderCount. Asked for while a walk is running (from an
// event delivered during one of its yields), it lets the running walk end
// at its next step and a new walk start from the beginning.
void BuildCatalogue();
// The same walk from a folder of the drive shown in Drive1 instead of its
// root: the catalogue of that folder and every folder below it, numbered
// from 1 for the folder itself, in the order the drive's walk finds them.
// Nothing happens while a walk is running.
void BuildCatalogueOf(const std::string& folder);
// Adds the picture files of a folder the walk has read to List1 under the
// current FolderCount, File2 showing them. (The classic routine took a
// position in Dir2 and set File2's path to that folder; the walk hands File2
// the read it already holds.)
void AddFolderFiles(const FolderRead& folder);
// Empties a list box in one operation (LB_RESETCONTENT to the list box with
// the focus given to it). Emptying List1 while a walk fills it ends that walk.
void ClearListBox(forms::ListBox& list);
// Finds an entry equal to the text in a sorted list box by binary search,
// selects it (raising Click) and returns its index; -1 when there is none.
int FindListEntry(forms::ListBox& list, const std::string& text);
// The file name and the folder path of a catalogue entry (name, TAB, TAB,
// folder number).
void SplitCatalogueEntry(std::string entry, std::string& fileName, std::string& folderPath);
// Selects in File1 the first file of that name (raising its Click).
void SelectFileByName(const std::string& name);
// How List1 shows an entry: the file name, and in a second, greyed column
// the folder its number stands for.
void ShowEntriesWithTheirFolders(forms::ListBox& list);
// Hands the selected catalogue entry to the paint program.
void HandOffSelectedEntry();

}  // namespace kestrelle
