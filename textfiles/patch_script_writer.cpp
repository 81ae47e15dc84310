/*
 * Gathers written text in a buffer of up to blockSize bytes and hands it to the file when it would
 * fill. Failures from creating, writing or closing go through fail, which keeps only the first and
 * gives an empty reason a text of its own.
 */
#include "textfiles/patch_script_writer.h"

#include "textfiles/text_line_reader.h"

namespace lvltext {

void PatchScriptWriter::create(std::string_view name) {
  if (file_) return;
  name_ = fileSystem_.resolveName(name);
  CreatedFile created = fileSystem_.createForWriting(name_);
  if (!created.file) {
    fail(std::move(created.failure));
    return;
  }
  file_ = std::move(created.file);
  buffer_.reserve(blockSize);
}

void PatchScriptWriter::write(std::string_view text) {
  if (!file_ || !failure_.empty()) return;
  // A text that would bring the buffer to blockSize or more first writes the buffer out: with 8000
  // bytes buffered, a 192-byte text writes out the 8000 and starts a new buffer with the 192.
  if (buffer_.size() + text.size() < blockSize) {
    buffer_.append(text);
    return;
  }
  writeOut();
  if (text.size() < blockSize) {
    buffer_.append(text);
  } else if (failure_.empty()) {
    // A text of a block or more goes out as it is, without a copy in the buffer.
    if (std::string reason = file_->write(text); !reason.empty()) fail(std::move(reason));
  }
}

void PatchScriptWriter::writeLine(std::string_view text) {
  write(text);
  write("\r\n");
}

void PatchScriptWriter::close() {
  if (!file_) return;
  // After a failure the buffer is not written out, but the file is still closed.
  if (failure_.empty()) writeOut();
  std::string reason = file_->close();
  file_.reset();
  if (!reason.empty()) fail(std::move(reason));
}

void PatchScriptWriter::writeOut() {
  if (buffer_.empty()) return;
  std::string reason = file_->write(buffer_);
  buffer_.clear();
  if (!reason.empty()) fail(std::move(reason));
}

void PatchScriptWriter::fail(std::string reason) {
  if (failure_.empty()) failure_ = reason.empty() ? "unknown failure" : std::move(reason);
}

void closeAllFiles(TextLineReader& reader, PatchScriptWriter& writer) {
  if (reader.isOpen()) reader.close();
  if (writer.isOpen()) writer.close();
}

}  // namespace lvltext
