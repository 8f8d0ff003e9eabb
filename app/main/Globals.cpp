/*
 * Defines the program-wide globals; each starts empty, zero or null until start-up sets it.
 */
#include "main/Globals.h"

CString runMode;
int startupDone = 0;
CString programFolder;
CString logFolder;
HTREEITEM treeItems[kTreeItemCount] = {};
int selectedTreeItem = 0;
