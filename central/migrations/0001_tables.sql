-- The central database of Nivara's stations: every result a station entered
-- into its journal and every sample label typed there, each forwarded once
-- by the station that measured it and never changed afterwards.
--
-- Who may do what:
--   nivara_station  the group of the stations' login roles (one role per
--                   station, made by nivara.add_station). A station adds its
--                   own rows and reads them back, nothing else: it cannot
--                   write as another station, see another's rows, or change
--                   or delete any row.
--   nivara_reader   the group of roles that only read (nivara.add_reader):
--                   the views of 0002 and the tables.
--   the owner       whoever applies the migrations (it needs CREATEROLE);
--                   the only one who may change or delete rows.
--
-- Tables, all in the schema nivara:
--   schema_version  one row per migration applied (version, name, when).
--   stations        id (uuid), name (unique), login_role, created_at.
--   results         one row per result: (station, seq) is its identity, seq
--                   the station's own sequence number, shared with its label
--                   events, so that (station, seq) names either. entered_at
--                   is when the station's journal took it, entered_utc_offset
--                   the station's offset from UTC then (timestamptz keeps
--                   UTC only); received_at the server's own time. Then the
--                   device number, status word, group number, value_count,
--                   and per value the analyzer's eight bytes (value_bytes),
--                   the number they spell or NULL when they did not decode
--                   (value_numbers) and whether they decoded (value_decoded);
--                   the row's texts as the journal took them (journal_texts),
--                   the analyzer's reply (raw_reply), the journal file and
--                   row, and content_hash: SHA-256 over the content, made by
--                   the station, so that the same identity sent with another
--                   content is told apart. Partitioned by station: each
--                   station's rows are a table of its own (its name in
--                   stations.results_partition), into which the station may
--                   COPY new rows straight (the partition's bound keeps them
--                   its own) and which only it and the readers may read.
--   label_events    a sample label typed into a result's row (result_seq),
--                   with typed_at and typed_utc_offset; the newest by
--                   typed_at, then seq, is the result's label.

DO $$
BEGIN
    IF NOT EXISTS (SELECT FROM pg_catalog.pg_roles WHERE rolname = 'nivara_station') THEN
        CREATE ROLE nivara_station NOLOGIN;
    END IF;
    IF NOT EXISTS (SELECT FROM pg_catalog.pg_roles WHERE rolname = 'nivara_reader') THEN
        CREATE ROLE nivara_reader NOLOGIN;
    END IF;
END
$$;

CREATE SCHEMA nivara;
REVOKE ALL ON SCHEMA nivara FROM PUBLIC;
GRANT USAGE ON SCHEMA nivara TO nivara_station, nivara_reader;

CREATE TABLE nivara.schema_version (
    version integer PRIMARY KEY,
    name text NOT NULL,
    applied_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE nivara.stations (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    name text NOT NULL UNIQUE CHECK (name <> '' AND name !~ '[[:cntrl:]]'),
    login_role name NOT NULL UNIQUE,
    results_partition regclass,
    created_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE nivara.results (
    station uuid NOT NULL REFERENCES nivara.stations (id),
    seq bigint NOT NULL CHECK (seq > 0),
    entered_at timestamptz NOT NULL,
    entered_utc_offset interval NOT NULL,
    received_at timestamptz NOT NULL DEFAULT now(),
    device_number integer NOT NULL CHECK (device_number BETWEEN 0 AND 65535),
    status integer NOT NULL CHECK (status BETWEEN 0 AND 65535),
    group_number smallint NOT NULL CHECK (group_number BETWEEN 0 AND 255),
    value_count smallint NOT NULL CHECK (value_count BETWEEN 0 AND 12),
    value_bytes bytea[] NOT NULL CHECK (cardinality(value_bytes) = value_count),
    value_numbers double precision[] NOT NULL CHECK (cardinality(value_numbers) = value_count),
    value_decoded boolean[] NOT NULL CHECK (cardinality(value_decoded) = value_count),
    journal_texts text[] NOT NULL,
    raw_reply bytea NOT NULL,
    journal_file text NOT NULL,
    journal_row integer NOT NULL,
    content_hash bytea NOT NULL CHECK (length(content_hash) = 32),
    PRIMARY KEY (station, seq)
) PARTITION BY LIST (station);
CREATE INDEX results_entered_at ON nivara.results (entered_at);

CREATE TABLE nivara.label_events (
    station uuid NOT NULL REFERENCES nivara.stations (id),
    seq bigint NOT NULL CHECK (seq > 0),
    result_seq bigint NOT NULL,
    label text NOT NULL,
    typed_at timestamptz NOT NULL,
    typed_utc_offset interval NOT NULL,
    received_at timestamptz NOT NULL DEFAULT now(),
    content_hash bytea NOT NULL CHECK (length(content_hash) = 32),
    PRIMARY KEY (station, seq)
);
CREATE INDEX label_events_of_result ON nivara.label_events (station, result_seq, typed_at DESC, seq DESC);

-- The station the current role logs in for; NULL for any other role. The
-- stations' policies below compare with it, as a sub-select, so that it is
-- looked up once per statement, not once per row.
CREATE FUNCTION nivara.current_station() RETURNS uuid
    LANGUAGE sql STABLE
    AS $$
        SELECT id FROM nivara.stations
        WHERE login_role = current_user AND pg_has_role(current_user, 'nivara_station', 'MEMBER')
    $$;

ALTER TABLE nivara.stations ENABLE ROW LEVEL SECURITY;
ALTER TABLE nivara.results ENABLE ROW LEVEL SECURITY;
ALTER TABLE nivara.label_events ENABLE ROW LEVEL SECURITY;

CREATE POLICY station_reads_itself ON nivara.stations FOR SELECT TO nivara_station
    USING (login_role = current_user);
CREATE POLICY reader_reads_all ON nivara.stations FOR SELECT TO nivara_reader USING (true);

CREATE POLICY station_reads_own ON nivara.results FOR SELECT TO nivara_station
    USING (station = (SELECT nivara.current_station()));
CREATE POLICY station_adds_own ON nivara.results FOR INSERT TO nivara_station
    WITH CHECK (station = (SELECT nivara.current_station()));
CREATE POLICY reader_reads_all ON nivara.results FOR SELECT TO nivara_reader USING (true);

CREATE POLICY station_reads_own ON nivara.label_events FOR SELECT TO nivara_station
    USING (station = (SELECT nivara.current_station()));
CREATE POLICY station_adds_own ON nivara.label_events FOR INSERT TO nivara_station
    WITH CHECK (station = (SELECT nivara.current_station()));
CREATE POLICY reader_reads_all ON nivara.label_events FOR SELECT TO nivara_reader USING (true);

-- Rows are added, never changed: nobody but the owner gets UPDATE, DELETE or
-- TRUNCATE. received_at is the server's: a station cannot set it.
REVOKE ALL ON ALL TABLES IN SCHEMA nivara FROM PUBLIC;
GRANT SELECT ON nivara.schema_version, nivara.stations TO nivara_station;
GRANT SELECT ON nivara.results, nivara.label_events TO nivara_station;
GRANT INSERT (station, seq, entered_at, entered_utc_offset, device_number, status, group_number, value_count,
              value_bytes, value_numbers, value_decoded, journal_texts, raw_reply, journal_file, journal_row,
              content_hash)
    ON nivara.results TO nivara_station;
GRANT INSERT (station, seq, result_seq, label, typed_at, typed_utc_offset, content_hash)
    ON nivara.label_events TO nivara_station;
GRANT SELECT ON ALL TABLES IN SCHEMA nivara TO nivara_reader;

-- A station: its row, its own login role in the group nivara_station, with
-- the password the caller hands over already as the server keeps it (a
-- SCRAM verifier), so that the password itself never reaches the server,
-- and its partition of results.
CREATE FUNCTION nivara.add_station(station_name text, password_verifier text)
    RETURNS TABLE (new_station uuid, new_role name)
    LANGUAGE plpgsql
    SET search_path = pg_catalog, pg_temp
    AS $$
    DECLARE
        station_id uuid := gen_random_uuid();
        role_name name := 'nivara_' || replace(station_id::text, '-', '');
        partition_name name := 'results_' || replace(station_id::text, '-', '');
    BEGIN
        EXECUTE format('CREATE ROLE %I LOGIN PASSWORD %L IN ROLE nivara_station', role_name, password_verifier);
        EXECUTE format('CREATE TABLE nivara.%I PARTITION OF nivara.results FOR VALUES IN (%L)',
                       partition_name, station_id);
        EXECUTE format('GRANT SELECT ON nivara.%I TO %I, nivara_reader', partition_name, role_name);
        EXECUTE format('GRANT INSERT (station, seq, entered_at, entered_utc_offset, device_number, status, '
                       'group_number, value_count, value_bytes, value_numbers, value_decoded, journal_texts, '
                       'raw_reply, journal_file, journal_row, content_hash) ON nivara.%I TO %I',
                       partition_name, role_name);
        INSERT INTO nivara.stations (id, name, login_role, results_partition)
        VALUES (station_id, station_name, role_name, format('nivara.%I', partition_name)::regclass);
        RETURN QUERY SELECT station_id, role_name;
    END
    $$;

-- A role that may only read, in the group nivara_reader.
CREATE FUNCTION nivara.add_reader(role_name text, password_verifier text) RETURNS void
    LANGUAGE plpgsql
    SET search_path = pg_catalog, pg_temp
    AS $$
    BEGIN
        EXECUTE format('CREATE ROLE %I LOGIN PASSWORD %L IN ROLE nivara_reader', role_name, password_verifier);
    END
    $$;

REVOKE ALL ON FUNCTION nivara.add_station(text, text), nivara.add_reader(text, text) FROM PUBLIC;
