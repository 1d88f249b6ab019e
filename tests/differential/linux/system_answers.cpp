// On Linux the library is its own reference: there is no platform to ask.
#include "tests/differential/differential.h"

namespace differential {

bool SystemAnswers(const Vectors&, const std::string&, Answers&, std::string& why) {
  why = "this build has no platform reference (run the Windows build's 'system')";
  return false;
}

}  // namespace differential
