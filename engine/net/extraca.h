#pragma once

// ORVINTA_EXTRA_CA_FILE names a PEM file whose certificates a started program trusts in addition to the
// system's store (never in place of it, never with a check turned off): how tests and private installations
// let OV3base and ovrs reach an update server with a certificate of their own authority. Both programs call
// this once at start; without the variable nothing changes.
void TrustExtraCaFromEnvironment();
