// What the run and the whole-image converters require of the host's sample
// rows before they touch them.
#pragma once

// Bytes of one host sample of a depth code (0: 8-bit, 1: 16-bit, 2: float);
// throws std::invalid_argument for any other code.
int BytesPerSample(int depthCode);

// Samples are loaded and stored as their own type, so the first row and every
// row after it must start on a whole sample: the buffer's address and the row
// bytes are multiples of the sample size. Throws std::invalid_argument
// otherwise; 8-bit rows may start anywhere.
void CheckWholeSamples(void const* pixels, int rowBytes, int depthCode);
