#pragma once
// One e-mail as the sender hands it to the mail server: the envelope (sender and every
// recipient) and the message text in Internet message form, with the job's text as a plain
// text part and each attachment as a base64 part of its own (multipart/mixed).
//
// Header values come from the job record, which any client of a database may have written:
// line breaks in them are replaced by blanks, so that no value can add a header line of its own.
// Pure functions; thread-safe; never throw (but std::bad_alloc).

#include <string>
#include <vector>

namespace Postwick {

struct TMailAttachment {
  std::string Name;   // the file's name alone, as the recipient sees it
  std::string Bytes;  // its content
};

struct TMailMessage {
  std::string From;
  std::vector<std::string> To;
  std::vector<std::string> Cc;
  std::vector<std::string> Bcc;  // in the envelope only, never in a header
  std::string Subject;
  std::string Body;
  std::vector<TMailAttachment> Attachments;
};

// The addresses of a field that may hold several, separated by ';' or ',' (blanks trimmed,
// empty entries dropped).
std::vector<std::string> SplitAddresses(const std::string& Field);

// The message text, lines ended CR LF. Boundary: the separator of the parts (tests fix it; the
// sender makes one that cannot occur in base64 or in the text).
std::string MessageText(const TMailMessage& Message, const std::string& Boundary,
                        const std::string& Date);

}  // namespace Postwick
