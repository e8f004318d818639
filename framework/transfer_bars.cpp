/*
 * Both calls return at once and change no state.
 */
#include "framework/transfer_bars.h"

void addEndPoints() {}
void removeEndPoints() {}
