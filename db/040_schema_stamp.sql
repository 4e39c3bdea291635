-- The stamp of the db/ a database was made from: a digest of these files, written by whoever
-- builds the database from them (velmar.sh, the tests' template), as it cannot be inside them.
-- A row rather than a comment, so that backups and detached pairs carry it. The programs use
-- only a database whose stamp is their own; the clearings keep it.
create table SchemaStamp (
    Stamp varchar(64) primary key
);
-- One stamp per database.
create unique index ux_SchemaStamp_One on SchemaStamp ((true));
