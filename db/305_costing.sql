-- Stock: the cost rule, the month totals of the history and booking a document's lines.

-- The cost rule of one movement of m (signed, into the warehouse) on a stock row holding q at
-- cost price p worth a. p_own is the line's own unit cost for goods coming in at their own cost,
-- null for a movement at the row's cost price; p_std prices a row that was never priced.
create or replace function udf_StockStep(q numeric, p numeric, a numeric, m numeric, p_own numeric, p_std numeric,
                                         out o_cost numeric, out o_amount numeric, out o_revalue numeric,
                                         out o_qty numeric, out o_price numeric, out o_value numeric)
language plpgsql
immutable
as $$
declare
    v_unpriced boolean := q = 0 and p = 0;
begin
    o_cost := round(greatest(coalesce(case when p_own is not null then p_own
                                           when v_unpriced then p_std
                                           else p end, 0), 0), 6);
    o_amount := round(m * o_cost, 6);
    o_qty := q + m;
    if p_own is not null and q > 0 then
        o_value := a + o_amount;
        o_price := greatest(round(o_value / o_qty, 6), 0);
    elsif p_own is not null then
        -- from zero or below: goods sold short are revalued at the cost they came in at
        o_price := o_cost;
        o_value := round(o_qty * o_cost, 6);
    else
        o_price := case when v_unpriced then o_cost else p end;
        o_value := a + o_amount;
    end if;
    if o_qty = 0 then
        o_value := 0;
    end if;
    o_revalue := o_value - a - o_amount;
end
$$;

-- A re-pricing to p_to of a stock row holding q worth a.
create or replace function udf_RepriceStep(q numeric, a numeric, p_to numeric,
                                           out o_cost numeric, out o_amount numeric, out o_revalue numeric,
                                           out o_qty numeric, out o_price numeric, out o_value numeric)
language sql
immutable
as $$
    select p_to, 0::numeric, round(q * p_to, 6) - a, q, p_to, round(q * p_to, 6)
$$;

-- The unit cost a line brings its goods in at (GS, RK, DR moving goods in), else null.
create or replace function udf_OwnCost(p_CodeType varchar, p_StoreDir integer, p_Discount numeric,
                                       p_Qty numeric, p_Price numeric)
returns numeric
language sql
immutable
as $$
    select case when p_CodeType in ('GS', 'RK', 'DR') and p_StoreDir * p_Qty > 0
                then coalesce(p_Price, 0)
                     * case when p_CodeType = 'GS' then coalesce(p_Discount, 100) / 100 else 1 end
           end
$$;

-- StoreMonth follows every change of the history.
create or replace function udf_KeepStoreMonth()
returns trigger
language plpgsql
as $$
begin
    if tg_op in ('UPDATE', 'DELETE') then
        update StoreMonth
           set Qty = Qty - old.Qty, Amount = Amount - old.Amount - old.Revalue_Amount
         where Store_ID = old.Store_ID and Month = date_trunc('month', old.Operate_Date)::date;
    end if;
    if tg_op in ('INSERT', 'UPDATE') then
        insert into StoreMonth (Store_ID, Department_ID, Month, Qty, Amount)
        values (new.Store_ID, new.Department_ID, date_trunc('month', new.Operate_Date)::date,
                new.Qty, new.Amount + new.Revalue_Amount)
        on conflict (Store_ID, Month) do update
            set Qty = StoreMonth.Qty + excluded.Qty, Amount = StoreMonth.Amount + excluded.Amount;
    end if;
    return null;
end
$$;

create trigger tr_StoreMove_Month after insert or delete on StoreMove
    for each row execute function udf_KeepStoreMonth();
create trigger tr_StoreMove_MonthChange after update of Qty, Amount, Revalue_Amount on StoreMove
    for each row execute function udf_KeepStoreMonth();
-- Books the lines of a posted document onto the end of their stock rows' histories. Stock rows
-- are locked one by one in the order warehouse, material, colour, spec, so that postings of the
-- same goods queue up instead of deadlocking; each event's Post_No is drawn under the row's
-- lock, so a row's history is numbered in the order it was booked.
create or replace function udf_BookStock(p_OperateMstID varchar)
returns void
language plpgsql
as $$
declare
    h     OperateMst%rowtype;
    k     record;
    l     record;
    s     Store%rowtype;
    st    record;
    v_std numeric;
begin
    select * into h from OperateMst where OperateMst_ID = p_OperateMstID;
    for k in select distinct Material_ID, Color, Spec
               from OperateDtl
              where OperateMst_ID = p_OperateMstID
              order by Material_ID, Color, Spec
    loop
        insert into Store (Department_ID, Material_ID, Color, Spec)
        values (h.Department_ID, k.Material_ID, k.Color, k.Spec)
        on conflict (Department_ID, Material_ID, Color, Spec) do update set Qty = Store.Qty
        returning * into s;
        select coalesce(Std_Price, 0) into v_std from Material where Material_ID = k.Material_ID;

        for l in select * from OperateDtl
                  where OperateMst_ID = p_OperateMstID
                    and Material_ID = k.Material_ID and Color = k.Color and Spec = k.Spec
                  order by Record_Number
        loop
            st := udf_StockStep(s.Qty, s.Price, s.Amount, h.Store_Dir * l.Qty,
                                udf_OwnCost(h.Code_Type, h.Store_Dir, h.Discount, l.Qty, l.Price), v_std);
            insert into StoreMove (Store_ID, Department_ID, Operate_Date, OperateDtl_ID, Qty, Cost_Price,
                                   Amount, Revalue_Amount, After_Qty, After_Price, After_Amount)
            values (s.Store_ID, s.Department_ID, h.Operate_Date, l.OperateDtl_ID, h.Store_Dir * l.Qty,
                    st.o_cost, st.o_amount, st.o_revalue, st.o_qty, st.o_price, st.o_value);
            update Store set Qty = st.o_qty, Price = st.o_price, Amount = st.o_value
             where Store_ID = s.Store_ID
            returning * into s;
            update OperateDtl set Cost_Price = st.o_cost where OperateDtl_ID = l.OperateDtl_ID;
        end loop;
    end loop;
end
$$;

