-- Column metadata for the change-set writer: one row per column in column order,
-- IsKey 1 for the primary-key column. Columns the database fills itself
-- (identity, generated, serial, and the documents' Row_Version) are left out so the
-- writer never sends them.
create or replace function usp_GetTableInfo(p_table text)
returns table (Column_Name text, Column_Type text, IsKey integer)
language sql
stable
as $$
    select a.attname::text,
           t.typname::text,
           case when exists (select 1
                               from pg_index i
                              where i.indrelid = c.oid
                                and i.indisprimary
                                and a.attnum = any (i.indkey))
                then 1 else 0 end
      from pg_class c
      join pg_namespace n on n.oid = c.relnamespace
      join pg_attribute a on a.attrelid = c.oid
      join pg_type t on t.oid = a.atttypid
      left join pg_attrdef d on d.adrelid = c.oid and d.adnum = a.attnum
     where n.nspname = 'public'
       and c.relkind in ('r', 'p')
       and lower(c.relname) = lower(p_table)
       and a.attnum > 0
       and not a.attisdropped
       and a.attidentity = ''
       and a.attgenerated = ''
       and a.attname <> 'row_version'
       and coalesce(pg_get_expr(d.adbin, d.adrelid), '') not like 'nextval(%'
     order by a.attnum
$$;
