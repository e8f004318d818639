/*
 * Returns why a dsep and dtest pair is refused for the dataset's domain, or "" when it passes;
 * without a dataset, a default DomainBox stands in.
 */
#include "panel/spacing_check.h"

#include "dataset/dataset.h"
#include "framework/framework.h"
#include "streamlines/domain.h"
#include "streamlines/evenly_spaced.h"

std::string panelSpacingCheck(const Framework& fw, float dsep, float dtest) {
  DomainBox box;
  if (fw.dataset != nullptr)
    box = domainBox(fw.dataset->grid);
  std::string reason;
  if (checkSpacing(dsep, dtest, box, reason))
    return "";
  return reason;
}
