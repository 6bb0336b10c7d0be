#pragma once
// The privacy commands: "hourwright pause [--for MINUTES]", "hourwright resume" and
// "hourwright forget --app NAME [--from DATE] [--to DATE]". They ask the running
// copy over the single-instance socket; forget works on the store itself, under its
// write lock, when no copy runs. The running copy's side is HandleControlRequest.

#include <QByteArray>

namespace hw {

class PrivacyControls;

bool IsControlCommand(int argc, char** argv);
// 0 done, 1 no running copy (pause, resume) or the store failed, 2 a bad argument
// (an unknown application, a first day after the last).
int RunControlCommand(int argc, char** argv);

// One request line of the socket and its one-line answer: "ok TEXT", "bad TEXT"
// (the request names nothing that exists) or "error TEXT". Empty for a line that
// is no request.
QByteArray HandleControlRequest(PrivacyControls& privacy, const QByteArray& line);

} // namespace hw
