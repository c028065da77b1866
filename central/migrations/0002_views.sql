-- Views for those who read (nivara_reader), so that they need not know the
-- tables. Their names and columns stay as they are; a later migration adds,
-- it does not rename.
--
--   station_results   one row per result: station (its name), seq,
--                     entered_at, label (the current one: the newest label
--                     event by typed_at, then seq; NULL before any), group_number,
--                     then one column per value in the journal's order:
--                     temperature, fat, snf (СОМО), density, protein,
--                     added_water, gso (ГСО), lactose, salts, total_solids
--                     (СМО), freezing_point, homogenization, as numeric rounded
--                     as the journal shows them (2 decimals, freezing_point
--                     4), NULL where the result has no such value or it did
--                     not decode; then received_at.
--   daily_results     per day (the station's own date) and station: results,
--                     and the mean, minimum and maximum of fat, snf, density,
--                     protein and freezing_point (fat_mean, fat_min, fat_max,
--                     …); means carry one decimal more than the journal.
--   station_totals    per station: registered_at, results, label_events,
--                     first_entered_at, last_entered_at, last_received_at,
--                     waiting_labels (results without a label yet).
--   supplier_results  per current label (the supplier's): deliveries
--                     (results), stations, first_entered_at, last_entered_at,
--                     and the means of fat, snf, density, protein and
--                     freezing_point.

-- A value as the journal shows it: first rounded to 9 significant digits,
-- then to `places` decimals, halves away from zero.
CREATE FUNCTION nivara.journal_value(value double precision, places integer) RETURNS numeric
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    AS $$
        SELECT CASE
            WHEN value = 0 THEN round(0::numeric, places)
            WHEN value IN ('NaN', 'Infinity', '-Infinity') THEN NULL
            ELSE round(round(value::numeric, 8 - floor(log(abs(value::numeric)))::integer), places)
        END
    $$;

CREATE VIEW nivara.station_results AS
SELECT s.name AS station,
       r.seq,
       r.entered_at,
       (SELECT l.label FROM nivara.label_events l
        WHERE l.station = r.station AND l.result_seq = r.seq
        ORDER BY l.typed_at DESC, l.seq DESC
        LIMIT 1) AS label,
       r.group_number,
       nivara.journal_value(r.value_numbers[1], 2) AS temperature,
       nivara.journal_value(r.value_numbers[2], 2) AS fat,
       nivara.journal_value(r.value_numbers[3], 2) AS snf,
       nivara.journal_value(r.value_numbers[4], 2) AS density,
       nivara.journal_value(r.value_numbers[5], 2) AS protein,
       nivara.journal_value(r.value_numbers[6], 2) AS added_water,
       nivara.journal_value(r.value_numbers[7], 2) AS gso,
       nivara.journal_value(r.value_numbers[8], 2) AS lactose,
       nivara.journal_value(r.value_numbers[9], 2) AS salts,
       nivara.journal_value(r.value_numbers[10], 2) AS total_solids,
       nivara.journal_value(r.value_numbers[11], 4) AS freezing_point,
       nivara.journal_value(r.value_numbers[12], 2) AS homogenization,
       r.received_at
FROM nivara.results r
JOIN nivara.stations s ON s.id = r.station;

CREATE VIEW nivara.daily_results AS
SELECT (r.entered_at AT TIME ZONE r.entered_utc_offset)::date AS day,
       s.name AS station,
       count(*) AS results,
       round(avg(nivara.journal_value(r.value_numbers[2], 2)), 3) AS fat_mean,
       min(nivara.journal_value(r.value_numbers[2], 2)) AS fat_min,
       max(nivara.journal_value(r.value_numbers[2], 2)) AS fat_max,
       round(avg(nivara.journal_value(r.value_numbers[3], 2)), 3) AS snf_mean,
       min(nivara.journal_value(r.value_numbers[3], 2)) AS snf_min,
       max(nivara.journal_value(r.value_numbers[3], 2)) AS snf_max,
       round(avg(nivara.journal_value(r.value_numbers[4], 2)), 3) AS density_mean,
       min(nivara.journal_value(r.value_numbers[4], 2)) AS density_min,
       max(nivara.journal_value(r.value_numbers[4], 2)) AS density_max,
       round(avg(nivara.journal_value(r.value_numbers[5], 2)), 3) AS protein_mean,
       min(nivara.journal_value(r.value_numbers[5], 2)) AS protein_min,
       max(nivara.journal_value(r.value_numbers[5], 2)) AS protein_max,
       round(avg(nivara.journal_value(r.value_numbers[11], 4)), 5) AS freezing_point_mean,
       min(nivara.journal_value(r.value_numbers[11], 4)) AS freezing_point_min,
       max(nivara.journal_value(r.value_numbers[11], 4)) AS freezing_point_max
FROM nivara.results r
JOIN nivara.stations s ON s.id = r.station
GROUP BY 1, 2;

CREATE VIEW nivara.station_totals AS
SELECT s.name AS station,
       s.created_at AS registered_at,
       count(sr.seq) AS results,
       (SELECT count(*) FROM nivara.label_events l WHERE l.station = s.id) AS label_events,
       min(sr.entered_at) AS first_entered_at,
       max(sr.entered_at) AS last_entered_at,
       max(sr.received_at) AS last_received_at,
       count(sr.seq) FILTER (WHERE sr.label IS NULL OR sr.label = '') AS waiting_labels
FROM nivara.stations s
LEFT JOIN nivara.station_results sr ON sr.station = s.name
GROUP BY s.id, s.name, s.created_at;

CREATE VIEW nivara.supplier_results AS
SELECT label,
       count(*) AS deliveries,
       count(DISTINCT station) AS stations,
       min(entered_at) AS first_entered_at,
       max(entered_at) AS last_entered_at,
       round(avg(fat), 3) AS fat_mean,
       round(avg(snf), 3) AS snf_mean,
       round(avg(density), 3) AS density_mean,
       round(avg(protein), 3) AS protein_mean,
       round(avg(freezing_point), 5) AS freezing_point_mean
FROM nivara.station_results
WHERE label <> ''
GROUP BY label;

GRANT SELECT ON nivara.station_results, nivara.daily_results, nivara.station_totals, nivara.supplier_results
    TO nivara_reader;
