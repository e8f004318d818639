#include "dataset/dataset.h"

ChannelRoles channelRoles(const Dataset& dataset) {
  ChannelRoles roles;
  // Three velocity components and the magnitude, at least; the scalars lie between them.
  const int count = dataset.channelCount;
  if (count < 4 || count > kChannelSlots)
    return roles;
  const int scalars = count - 4;
  roles.speed = count - 1;
  if (scalars >= 1)
    roles.pressure = 3;
  if (scalars >= 2)
    roles.temperature = 4;
  return roles;
}
