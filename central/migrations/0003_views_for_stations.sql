-- The views for a station's own role too, showing its own station only: a
-- station's report reads them as the lab manager's does. A view reads its
-- tables with its owner's rights unless told otherwise, and the owner is
-- not bound by the tables' row-level security, so each view now reads them
-- with the rights of whoever queries it (security_invoker): the reader's
-- policies let it see every station, a station's its own rows.

ALTER VIEW nivara.station_results SET (security_invoker = true);
ALTER VIEW nivara.daily_results SET (security_invoker = true);
ALTER VIEW nivara.station_totals SET (security_invoker = true);
ALTER VIEW nivara.supplier_results SET (security_invoker = true);

GRANT SELECT ON nivara.station_results, nivara.daily_results, nivara.station_totals, nivara.supplier_results
    TO nivara_station;
