/*
 * Holds one lazily created list and a flag set at finalization; asking for the list after that
 * creates a new, empty one.
 */
#include "UiSeam/GridSortList.h"

#include <memory>

#include "Platform/DebugOutput.h"
#include "UiSeam/KvArrayToTMSGridUtils.h"

namespace UiSeam {

namespace {

std::unique_ptr<Platform::TList> PrivateSortList;
bool Finalized = false;

}  // namespace

Platform::TList& PrvtGlolbalListOfTKvTMSAssignSortList() {
  if (!PrivateSortList) PrivateSortList = std::make_unique<Platform::TList>();
  return *PrivateSortList;
}

void FinalizeGridUtils() {
  Finalized = true;
  // The list may never have been created, and its count must be read before the reset frees it.
  if (PrivateSortList && PrivateSortList->Count() > 0)
    Platform::OutputDebugString(u"PrvtGlolbalListOfTKvTMSAssignSortList.Count>0");
  PrivateSortList.reset();
}

bool GridUtilsFinalized() { return Finalized; }

}  // namespace UiSeam
