/*
 * Turns a TMailMessage into the text that goes to the mail server, and splits address fields into
 * lists. MessageText appends headers, text part and attachment parts to one string in that order,
 * since the blank lines and boundaries between them carry the structure. Values from the message
 * pass a helper on the way: headers lose their line breaks, the body gets uniform line ends, file
 * content becomes base64.
 */
#include "Postwick/MailMessage.h"

#include <string_view>

#include "Cipherpad/Base64.h"

namespace Postwick {

namespace {

// Cuts blanks and tabs alone: a line break at either end stays in the address, where PlainAddress
// can still find and refuse it.
std::string Trimmed(std::string_view Text) {
  const std::size_t First = Text.find_first_not_of(" \t");
  if (First == std::string_view::npos) return std::string();
  const std::size_t Last = Text.find_last_not_of(" \t");
  return std::string(Text.substr(First, Last - First + 1));
}

// A header value on one line.
std::string OneLine(const std::string& Value) {
  std::string Result = Value;
  for (char& C : Result) {
    // Each character is replaced singly, so CR LF becomes two blanks and the length stays the
    // same.
    if (C == '\r' || C == '\n') C = ' ';
  }
  return Result;
}

std::string Joined(const std::vector<std::string>& Addresses) {
  std::string Result;
  for (const std::string& A : Addresses) Result += (Result.empty() ? "" : ", ") + OneLine(A);
  return Result;
}

// Text with every line ended CR LF, and a line starting with "." doubled is left to the
// transport (libcurl escapes it).
std::string CrLfLines(const std::string& Text) {
  std::string Result;
  for (std::size_t I = 0; I < Text.size(); ++I) {
    const char C = Text[I];
    if (C == '\r') {
      Result += "\r\n";
      // The LF of a CR LF pair is skipped here, or the pair would come out as two line ends.
      if (I + 1 < Text.size() && Text[I + 1] == '\n') ++I;
    } else if (C == '\n') {
      Result += "\r\n";
    } else {
      Result += C;
    }
  }
  return Result;
}

// Base64 in lines of 76 characters.
std::string Base64Lines(const std::string& Bytes) {
  const std::string Code =
      Cipherpad::BinaryToBase64Encode(Bytes.data(), static_cast<std::int32_t>(Bytes.size()))
          .ToStdString();
  std::string Result;
  // 76 is a multiple of 4, so no base64 group is split: 58 bytes encode to 80 characters and give
  // lines of 76 and 4. Empty content gives no line.
  for (std::size_t At = 0; At < Code.size(); At += 76) Result += Code.substr(At, 76) + "\r\n";
  return Result;
}

// A file name as a quoted header parameter.
std::string QuotedName(const std::string& Name) {
  std::string Result = "\"";
  for (char C : OneLine(Name)) {
    if (C == '"' || C == '\\') Result += '\\';
    Result += C;
  }
  return Result + "\"";
}

}  // namespace

std::vector<std::string> SplitAddresses(const std::string& Field) {
  std::vector<std::string> Result;
  std::size_t Start = 0;
  // Start may equal the size, which substr accepts: in "a@x;" the round from 4 finds an empty
  // entry and drops it, then Start is 5 and the loop ends.
  while (Start <= Field.size()) {
    std::size_t End = Field.find_first_of(";,", Start);
    if (End == std::string::npos) End = Field.size();
    std::string Address = Trimmed(std::string_view(Field).substr(Start, End - Start));
    if (!Address.empty()) Result.push_back(std::move(Address));
    Start = End + 1;
  }
  return Result;
}

std::string MessageText(const TMailMessage& Message, const std::string& Boundary,
                        const std::string& Date) {
  std::string Text;
  Text += "Date: " + OneLine(Date) + "\r\n";
  Text += "From: " + OneLine(Message.From) + "\r\n";
  if (!Message.To.empty()) Text += "To: " + Joined(Message.To) + "\r\n";
  if (!Message.Cc.empty()) Text += "Cc: " + Joined(Message.Cc) + "\r\n";
  Text += "Subject: " + OneLine(Message.Subject) + "\r\n";
  Text += "MIME-Version: 1.0\r\n";
  Text += "Content-Type: multipart/mixed; boundary=\"" + Boundary + "\"\r\n";
  Text += "\r\n";
  Text += "--" + Boundary + "\r\n";
  Text += "Content-Type: text/plain; charset=\"utf-8\"\r\n";
  Text += "Content-Transfer-Encoding: 8bit\r\n\r\n";
  // The added CR LF puts the next boundary at the start of a line even when the body has no final
  // line break.
  Text += CrLfLines(Message.Body) + "\r\n";
  for (const TMailAttachment& File : Message.Attachments) {
    Text += "--" + Boundary + "\r\n";
    Text += "Content-Type: application/octet-stream; name=" + QuotedName(File.Name) + "\r\n";
    Text += "Content-Transfer-Encoding: base64\r\n";
    Text += "Content-Disposition: attachment; filename=" + QuotedName(File.Name) + "\r\n\r\n";
    Text += Base64Lines(File.Bytes);
  }
  Text += "--" + Boundary + "--\r\n";
  return Text;
}

}  // namespace Postwick
