#pragma once
// Low-level failures carry only a message; each reader, writer and exporter
// catches them at its top level and answers with a Boolean and that message.
#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

#define VU3D_EXCEPTION(Name) \
  class Name : public Exception { \
  public: \
    using Exception::Exception; \
  }

VU3D_EXCEPTION(ELoaderError);        // scene capacities
VU3D_EXCEPTION(EParserError);        // OBJ syntax
VU3D_EXCEPTION(EMtlParserError);     // MTL syntax
VU3D_EXCEPTION(EOptimizedParser);    // .p3d reader and writer
VU3D_EXCEPTION(EQV3DStreamFileDB);   // Palm and stream export
VU3D_EXCEPTION(EStreamError);        // ByteStream reads past the end
VU3D_EXCEPTION(EFileError);          // files that cannot be opened or written
VU3D_EXCEPTION(ECancelled);          // the user stopped a long step

#undef VU3D_EXCEPTION

// A failure message followed by its reason in parentheses, when one is known.
inline std::string WithReason(const std::string& message, const std::string& reason) {
  return reason.empty() ? message : message + " (" + reason + ")";
}
