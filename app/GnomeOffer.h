#pragma once
// On GNOME, when Hourwright's shell extension is installed but disabled, the offer to
// enable it: one question, not modal, asked the first time the probes find it so.

namespace hw {

class GnomeProbes;

void OfferToEnableGnomeExtension(GnomeProbes& probes);

} // namespace hw
