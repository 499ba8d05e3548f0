// The stand-ins' library keeps this file when every real part has arrived.
