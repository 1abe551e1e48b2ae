#pragma once
// TSuburbRequestForm: what the city table asks of its edit dialog when it asks the user for a
// new suburb (TCoreAddressObj::RequestNewSuburb): the suburb to start with, a caption and the
// instructions to show. The city entry dialog implements it; the table finds it on the form
// its dialog class makes, so this unit never depends on the dialog's unit. GUI thread only.

#include "Bytewell/AnsiString.h"

namespace KVDbGeneralObj {

class TSuburbRequestForm {
 public:
  virtual ~TSuburbRequestForm() = default;
  // The four texts the form shows once it is filled.
  virtual void PreloadData(const Bytewell::AnsiString& ACity, const Bytewell::AnsiString& ACode,
                           const Bytewell::AnsiString& AState,
                           const Bytewell::AnsiString& ACountry) = 0;
  virtual void SetRequestCaption(const Bytewell::AnsiString& ACaption) = 0;
  virtual void ShowRequestInstructions(const Bytewell::AnsiString& AInstructions) = 0;
};

}  // namespace KVDbGeneralObj
