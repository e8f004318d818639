/*
 * Judges a candidate pair of distances against the loaded grid's domain, or by checkSpacing with a
 * default DomainBox when there are no vertices.
 */
#include "controls/spacing_check.h"

#include "compute/streamline_computation.h"
#include "dataset/dataset.h"
#include "state/framework.h"
#include "streamlines/domain.h"
#include "streamlines/evenly_spaced.h"

std::string panelSpacingCheck(const Framework& fw, float dsep, float dtest) {
  std::string reason;
  if (fw.dataset == nullptr || !fw.dataset->grid.hasVertices()) {
    if (checkSpacing(dsep, dtest, DomainBox(), reason))
      return "";
    return reason;
  }
  // The candidates go into a local copy, so fw keeps its own distances.
  StreamlineSettings settings = streamlineSettingsOf(fw);
  settings.dsep = dsep;
  settings.dtest = dtest;
  if (checkStreamlineBudget(domainBox(fw.dataset->grid), settings, reason))
    return "";
  return reason;
}
