#pragma once
// The grid unit's private list of sort assignments. Nothing in this program puts items in it;
// it exists so that code which registers sort assignments has one place to keep them, and
// FinalizeGridUtils reports to the debug output when such items outlive the program's end.
// Created on first use, freed by FinalizeGridUtils. Visible here for the unit and its tests.

#include "Platform/TList.h"

namespace UiSeam {

Platform::TList& PrvtGlolbalListOfTKvTMSAssignSortList();

}  // namespace UiSeam
