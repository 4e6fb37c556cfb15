// What the outputs share: the wording of a failure.
#include "player/outputs/PlayOutput.h"

#include "player/outputs/TerminalText.h"

std::string OutputFailure(const std::string& what, const std::string& where, const std::string& reason)
{
    return EscapeForTerminal("kinemora: writing the " + what + " to " + where + " failed: " + reason);
}
