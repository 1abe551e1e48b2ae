/*
 * Formats a record that was already read into a title, six labels and a text body, opening no file
 * itself.
 */
#include "Stowbench/ObjectDataView.h"

#include "Stowbench/StowbenchTexts.h"
#include "Textloom/ByteRenderings.h"
#include "Textloom/WidenBytes.h"

namespace Stowbench {

TObjectTextView ObjectDataTextView(const TObjectAtLocation& Object) {
  TObjectTextView View;
  View.Title = u"Object at Location " + Num(Object.Location);
  // Without an index record the sixth label is an empty text rather than left out, so the list
  // keeps its length.
  View.Labels = {u"Location " + Num(Object.Location),
                 u"Allocation::" + Num(Object.Allocation),
                 u"Class::" + Object.ClassText,
                 u"Index::" + Num(Object.ObjectIndex),
                 u"Version::" + Num(Object.Version),
                 Object.Record ? u"Offset in Index::" + Num(Object.Record->FileOffset) : u""};
  View.Text = Textloom::WidenBytes(Textloom::BytesAsReadableText(Object.Data).View()) +
              u"\r\n\r\n" + Textloom::WidenBytes(Textloom::BytesAsDottedHex(Object.Data).View());
  return View;
}

}  // namespace Stowbench
