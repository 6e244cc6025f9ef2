// Stand-ins of the database routines the NFS-e and the follow-up operations of the e-document
// manager read. The amount in words (KALVO.EXTENSO) is the bank slips' stand-in; the service
// invoices need nothing of their own yet.
namespace erpdb {

void registerNfseFollowupRoutines();

void registerNfseFollowupRoutines() {}

} // namespace erpdb
