#include "conversion_job.h"

void SettleClaim(ConversionJob& job, bool keep) {
  if (job.claimSettled.exchange(true)) return;  // not ours any more
  if (keep)
    KeepClaimedOutput(job.claim);
  else
    RemoveClaimedOutput(job.claim);
}
